#pragma once

#include "float/tray/TrayPushContent.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>

class AgentInfoManager;
class QMenu;

namespace lumiaro {

class IAudioCueService;
class QtAudioCueService;
class TrayMessagePreview;
class TrayPreviewViewModel;

/// Blinks the tray icon, alternating a blank and the normal picture every 500 ms.
class TrayFlashController : public QObject {
public:
    static constexpr int kIntervalMs = 500;

    explicit TrayFlashController(QObject* parent);

    void Start();
    void Stop(const char* reason);
    void Tick();
    bool IsFlashing() const { return flashing; }

    std::function<void(const QIcon&)> setIcon;
    std::function<QIcon()> currentIcon;
    std::function<void(const char* reason)> onStopped;
    std::function<bool()> shouldStop;
    QIcon normalIcon;
    QIcon blankIcon;
    QIcon savedIcon;
    QTimer timer;
    bool iconsReady = false;

private:
    bool flashing = false;
    bool blankNext = true;
};

/// The hot-launch triggers of the tray.
enum AppinHotSource : int { TrayMenuSource = 2, TrayDoubleClickSource = 3, TrayPushSource = 4 };

namespace tray {

/// The one owner of the tray icon, its menu, the blink of a new message, the preview of that
/// message and its sound. The application object makes it and hands it to the tray's links; the
/// host assigns the callbacks before `SetupTray`. Its cue players go with it. GUI thread.
class TrayController : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kRenotifyAfterMs = 3000;
    static constexpr int kCueRepeatFallbackMs = 680;
    static constexpr int kCueRepeatPadMs = 80;

    explicit TrayController(QObject* parent = nullptr);
    ~TrayController() override;

    std::function<bool()> isWatchingChat;
    std::function<QString()> describeWatchState;
    std::function<quint64()> mainWindowId;
    std::function<void()> openApp;
    std::function<void()> activateFromTray;
    std::function<void()> openPet;
    std::function<void()> quitApp;
    std::function<bool(const QString& url, AppinHotSource source)> openLink;
    std::function<void(const QList<QString>& urls)> reportStatUrls;
    /// The probe of the overflow test: what lies under a logical point of the desktop. Unset, the
    /// desktop's own probe answers.
    std::function<QString(QPoint)> elementAt;
    /// The wall clock in milliseconds since the epoch. Unset, the system's.
    std::function<qint64()> clock;

    /// Who names the current character in the preview, held weakly; see
    /// `TrayPreviewViewModel::setAgents`.
    void setAgents(AgentInfoManager* agents);

    void SetupTray();
    void SetupFlash();
    void SetupPreview();
    void NotifyInnerPush(const TrayPushContent& push);
    void StartFlash();
    void StopFlash(const char* reason);
    void EvaluateFlashStop();
    /// The user signs out: the blink stops and the preview closes, forgetting the message and
    /// what the user closed, so that the next user at the desk neither sees nor opens it.
    void ForgetSignedOutUser();
    void PlayNotifyCue();
    QRect TrayIconRect();

    QSystemTrayIcon* icon() const { return trayIcon; }
    QMenu* contextMenu() const { return menu; }
    TrayFlashController* flasher() const { return flash; }
    TrayPreviewViewModel* previewViewModel() const { return previewModel; }
    TrayMessagePreview* previewPopup() const { return preview; }
    QtAudioCueService* cues() const;
    qint64 lastCueAt() const { return lastCueAtMs; }

public slots:
    void OnActivated(QSystemTrayIcon::ActivationReason reason);
    void OnFlashStopped();
    void OnPreviewGoto();
    void OnPreviewClose();
    void OnPreviewExposed();

private:
    bool watching() const;
    qint64 now() const;
    void reportUrls(const char* action, const QList<QString>& urls);
    bool overflowed(const QRect& rect);

    QSystemTrayIcon* trayIcon = nullptr;
    QMenu* menu = nullptr;
    TrayFlashController* flash = nullptr;
    TrayPreviewViewModel* previewModel = nullptr;
    QPointer<AgentInfoManager> agents;
    TrayMessagePreview* preview = nullptr;
    IAudioCueService* cueService = nullptr;
    qint64 lastCueAtMs = 0;
    QRect iconRect;
    qint64 iconRectCheckedAtMs = 0;
    bool iconCollapsed = false;
    qint64 rectDropLoggedAtMs = 0;
    bool collapsedLogged = false;
};

}

}
