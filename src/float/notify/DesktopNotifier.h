#pragma once

#include "float/notify/DesktopNotificationData.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class DesktopNotification;
class QWidget;
namespace platform {
class SystemNotifications;
}

/// The one way of the program to the desktop outside its own windows: the system's notification
/// bubble, and the program's own card in the corner of the screen, which also stands in when the
/// bubble is refused or fails. The application object makes it and hands it to the links that
/// show notifications; it outlives them. GUI thread.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    /// Bubbles whose events are still awaited; the oldest beyond this are forgotten.
    static constexpr std::size_t kPendingToastsKept = 16;
    /// How long a card stays when it stands in for a failed bubble.
    static constexpr int kFallbackCardMs = 5000;
    static constexpr char kDisplayName[] = "澜屿境";
    static constexpr char kIconFileName[] = "toast_icon.png";
    /// The name the program's bubbles are kept under by the system.
    static constexpr char kAppUserModelId[] = "Corvane.Lumiaro";
    static constexpr char kIdentityKey[] = "Software\\Classes\\AppUserModelId\\Corvane.Lumiaro";
    /// The user's switches of the bubbles: all of them, and the program's.
    static constexpr char kToastSwitchKey[] =
        "Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications";
    static constexpr char kAppSwitchKey[] =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings\\Corvane.Lumiaro";

    /// The bubbles go through `system`, which outlives the notifier.
    explicit DesktopNotifier(platform::SystemNotifications& system, QObject* parent = nullptr);

    /// Gives the bubbles the program's name and icon, once; later calls answer the first result.
    bool registerIdentity();
    /// True when the bubble was handed to the system; false when that is not possible now, and the
    /// caller decides on the card.
    bool submitToast(const DesktopNotificationData& data);
    /// Shows the card, replacing the one on screen; it closes by itself after `displayMs`, never
    /// for 0 or less.
    void showCard(const DesktopNotificationData& data, int displayMs);
    /// Takes the card on screen away as a newer card would: it slides out and no longer counts as
    /// the current card, so that it closes as pushed away, not as closed by the user.
    void withdrawCard();
    /// The card's design scale follows this window.
    void setHostWindow(QWidget* window);

    DesktopNotification* currentCard() const;
    std::size_t pendingToastCount() const { return pending_toasts_.size(); }
    bool isPending(quint64 id) const { return pending_toasts_.count(id) != 0; }
    /// The toast icon in the per-user data folder, copied there from the program's icon when it is
    /// missing or of another size; empty when that failed.
    static QString extractToastIcon();
    /// Writes the program's name and the toast icon under the identity key; false when the name
    /// could not be stored.
    static bool registerAppUserModelId(const QString& iconPath);
    /// False when the user switched the bubbles off, all of them or the program's.
    static bool isToastAllowed();

signals:
    /// A bubble or a card's confirm button was used and the record had nothing of its own to do.
    void activated();

private:
    void onToastActivated(quint64 id);
    void onToastFailed(quint64 id, quint32 code);

    platform::SystemNotifications& system_;
    bool attempted_ = false;
    bool registered_ = false;
    QString icon_path_;
    std::map<quint64, DesktopNotificationData> pending_toasts_;
    QPointer<DesktopNotification> current_card_;
    QPointer<QWidget> host_window_;
};
