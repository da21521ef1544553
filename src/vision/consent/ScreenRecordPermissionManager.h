#pragma once

#include "game/session/PlayVision.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumiaro::vision {

class ConsentCards;

/// The user's decision whether the game's window may be recorded, kept for each user, and the
/// cards that ask for it or lead to the settings. The application makes one and hands it to the
/// game vision, the float window's reports and the settings. GUI thread.
class ScreenRecordPermissionManager : public QObject {
    Q_OBJECT

public:
    using PermissionStatus = buddy::PermissionStatus;
    using Callback = std::function<void(PermissionStatus)>;

    ScreenRecordPermissionManager();
    ~ScreenRecordPermissionManager() override;

    /// The cards that ask and guide: the desktop notifier's, which `app/` gives, or a test's. Until
    /// some are given a request waits unseen.
    void setCards(std::unique_ptr<ConsentCards> cards);

    using PageSessionSource = std::function<std::string(int pageId)>;
    /// Where a card's exposure finds the page session of its page; none sends it without.
    void setPageSessionSource(PageSessionSource source);

    /// `callback` runs once: at once when decided, or with the answer to the card.
    void requestPermission(const QString& gameId, Callback callback);
    PermissionStatus screenRecordStatus() const;
    void setScreenRecordStatus(PermissionStatus status);

signals:
    /// The user asked the guide for the settings page.
    void openSettingsRequested();
    /// A status was stored for the signed-in user.
    void statusChanged(lumiaro::buddy::PermissionStatus status);

private:
    void showGrantRequestDialog(Callback callback);
    void showSettingsGuideDialog();
    void resolvePending(PermissionStatus status, bool store = true);
    void reportExposed() const;

    std::unique_ptr<ConsentCards> m_cards;
    PageSessionSource m_pageSession;
    int m_cardState = 0;
    qint64 m_cardGeneration = 0;
    /// The user for whom the request card was shown: an answer is stored for them only.
    QString m_askedUser;
    std::vector<Callback> m_pendingCallbacks;
};

}
