#include "float/tray/TrayController.h"

#include "account/AgentInfoManager.h"
#include "audio/playback/AudioCueService.h"
#include "float/tray/TrayGuard.h"
#include "float/tray/TrayMessagePreview.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "float/tray/TrayStyle.h"
#include "platform/desktop/WindowAttention.h"
#include "ui/imagekit/ImageFile.h"
#include "vision/tray/TrayProbes.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

namespace lumiaro {

namespace {

constexpr const char* kIconResource = ":/Lumiaro/resources/app_icon.png";
const QString kTooltip = QStringLiteral("澜屿境");
constexpr qint64 kRectRecheckMs = 1000;
constexpr qint64 kRectDropLogEveryMs = 5000;

QPixmap trayPixmap(const char* state)
{
    QPixmap pixmap = lumiaro::readPixmapFile(QString::fromLatin1(kIconResource));
    if (pixmap.isNull())
        writeLog(LogWarning, tray::kLogTag,
                 "Failed to load tray icon resource '%s' for state '%s'. System tray icon will be "
                 "invisible — check Lumiaro.qrc.",
                 kIconResource, state);
    return pixmap;
}

bool isValidRect(const QRect& rect)
{
    return rect.right() >= rect.left() && rect.bottom() >= rect.top();
}

}

TrayFlashController::TrayFlashController(QObject* parent)
    : QObject(parent)
    , timer(this)
{
    timer.setInterval(kIntervalMs);
    connect(&timer, &QTimer::timeout, this, &TrayFlashController::Tick);
}

void TrayFlashController::Start()
{
    if (flashing || !setIcon || !iconsReady)
        return;
    if (shouldStop && shouldStop())
        return;
    savedIcon = currentIcon ? currentIcon() : normalIcon;
    // Still showing the blank phase of an earlier blink: the normal picture is what comes back.
    if (!savedIcon.isNull() && savedIcon.cacheKey() == blankIcon.cacheKey())
        savedIcon = normalIcon;
    flashing = true;
    blankNext = true;
    timer.start();
}

void TrayFlashController::Tick()
{
    if (!flashing)
        return;
    try {
        if (shouldStop && shouldStop()) {
            Stop("enter_chat");
            return;
        }
        setIcon(blankNext ? blankIcon : savedIcon);
        blankNext = !blankNext;
    } catch (...) {
        timer.stop();
        flashing = false;
        blankNext = true;
        try {
            if (setIcon)
                setIcon(savedIcon);
        } catch (...) {
        }
        try {
            if (onStopped)
                onStopped("exception");
        } catch (...) {
        }
    }
}

void TrayFlashController::Stop(const char* reason)
{
    if (!flashing)
        return;
    timer.stop();
    flashing = false;
    blankNext = true;
    if (setIcon)
        setIcon(savedIcon);
    if (onStopped)
        onStopped(reason);
}

namespace tray {

TrayController::TrayController(QObject* parent)
    : QObject(parent)
{
}

TrayController::~TrayController()
{
    delete preview;
    delete previewModel;
    delete menu;
}

void TrayController::setAgents(AgentInfoManager* known)
{
    agents = known;
    if (previewModel)
        previewModel->setAgents(known);
}

QtAudioCueService* TrayController::cues() const
{
    return dynamic_cast<QtAudioCueService*>(cueService);
}

bool TrayController::watching() const
{
    return isWatchingChat && isWatchingChat();
}

void TrayController::SetupTray()
{
    const QPixmap pixmap = trayPixmap("default");
    trayIcon = new QSystemTrayIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap), this);
    trayIcon->setToolTip(kTooltip);
    auto* pet = new QAction(QStringLiteral("打开桌宠"), trayIcon);
    auto* app = new QAction(QStringLiteral("打开应用"), trayIcon);
    auto* quit = new QAction(QStringLiteral("退出应用"), trayIcon);
    menu = new QMenu;
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setStyleSheet(TrayStyle::menu());
    menu->addAction(pet);
    menu->addAction(app);
    menu->addAction(quit);
    trayIcon->setContextMenu(menu);
    connect(trayIcon, &QSystemTrayIcon::activated, this, &TrayController::OnActivated);
    connect(app, &QAction::triggered, this, [this] {
        if (openApp)
            openApp();
    });
    connect(pet, &QAction::triggered, this, [this] {
        if (openPet)
            openPet();
    });
    connect(quit, &QAction::triggered, this, [this] {
        if (quitApp)
            quitApp();
    });
}

void TrayController::OnActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick && activateFromTray)
        activateFromTray();
}

void TrayController::SetupFlash()
{
    if (flash || !trayIcon)
        return;
    flash = new TrayFlashController(this);
    flash->setIcon = [this](const QIcon& icon) {
        if (trayIcon)
            trayIcon->setIcon(icon);
    };
    flash->currentIcon = [this] { return trayIcon ? trayIcon->icon() : QIcon(); };
    flash->onStopped = [this](const char* reason) {
        writeLog(LogInfo, kLogTag, "tray flash stop: action=stop, reason=stop:%s",
                 reason ? reason : "");
        OnFlashStopped();
    };
    flash->shouldStop = [this] { return watching(); };
    const QPixmap flashPixmap = trayPixmap("flash");
    if (!flashPixmap.isNull()) {
        QPixmap blank(flashPixmap.size());
        blank.fill(Qt::transparent);
        flash->blankIcon = QIcon(blank);
    }
    const QPixmap normal = trayPixmap("default");
    flash->normalIcon = normal.isNull() ? QIcon() : QIcon(normal);
    flash->iconsReady = !flash->normalIcon.isNull() && !flash->blankIcon.isNull();
}

void TrayController::SetupPreview()
{
    if (previewModel || !trayIcon)
        return;
    previewModel = new TrayPreviewViewModel;
    previewModel->setAgents(agents);
    previewModel->setTrayRectProvider([this] { return TrayIconRect(); });
    previewModel->setCursorProvider([] { return QCursor::pos(); });
    previewModel->setClock([this] { return now(); });
    preview = new TrayMessagePreview(previewModel);
    connect(previewModel, &TrayPreviewViewModel::GotoRequested, this,
            &TrayController::OnPreviewGoto, Qt::UniqueConnection);
    connect(previewModel, &TrayPreviewViewModel::CloseRequested, this,
            &TrayController::OnPreviewClose, Qt::UniqueConnection);
    connect(previewModel, &TrayPreviewViewModel::PreviewExposed, this,
            &TrayController::OnPreviewExposed, Qt::UniqueConnection);
}

void TrayController::reportUrls(const char* action, const QList<QString>& urls)
{
    if (urls.isEmpty()) {
        writeLog(LogDebug, kLogTag, "action=%s skipped: reason=no_stat_url", action);
        return;
    }
    writeLog(LogInfo, kLogTag, "action=%s, count=%lld", action, qint64(urls.size()));
    if (reportStatUrls)
        reportStatUrls(urls);
}

void TrayController::NotifyInnerPush(const TrayPushContent& push)
{
    if (previewModel) {
        reportUrls("preview_stat_arrival", push.arrivalStatUrls);
        if (!watching()) {
            previewModel->OnPushArrived(push);
            // A cue later than now sounded before the clock was set back, and holds none back.
            const qint64 sinceCue = now() - lastCueAtMs;
            if (flash && flash->IsFlashing() && !previewModel->wasClicked()
                && (sinceCue < 0 || sinceCue >= kRenotifyAfterMs)) {
                PlayNotifyCue();
                writeLog(LogInfo, kLogTag, "action=preview_renotify, reason=preview_renotify_push");
            }
        }
    }
    StartFlash();
}

void TrayController::StartFlash()
{
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (!flash || !trayIcon || !available) {
        writeLog(LogDebug, kLogTag,
                 "tray flash skipped: reason=unavailable, flash=%d icon=%d tray_available=%d",
                 int(flash != nullptr), int(trayIcon != nullptr), int(available));
        return;
    }
    if (flash->IsFlashing()) {
        writeLog(LogDebug, kLogTag, "tray flash skipped: reason=already_flashing");
        return;
    }
    if (previewModel && previewModel->isClosedByUser()) {
        writeLog(LogDebug, kLogTag, "tray flash skipped: reason=preview_closed");
        return;
    }
    if (watching()) {
        const QString state = describeWatchState ? describeWatchState() : QString();
        writeLog(LogDebug, kLogTag, "tray flash skipped: reason=watching, %s",
                 qUtf8Printable(state));
        return;
    }
    flash->Start();
    if (!flash->IsFlashing())
        return;
    writeLog(LogInfo, kLogTag, "tray flash start: action=start, reason=start, interval_ms=%d",
             TrayFlashController::kIntervalMs);
    PlayNotifyCue();
    if (previewModel)
        previewModel->BeginSession();
    trayIcon->setToolTip(QString());
    if (const quint64 window = mainWindowId ? mainWindowId() : 0)
        platform::requestWindowAttention(window, true);
}

void TrayController::StopFlash(const char* reason)
{
    if (flash)
        flash->Stop(reason);
}

void TrayController::EvaluateFlashStop()
{
    if (!watching())
        return;
    if (flash && flash->IsFlashing())
        flash->Stop("enter_chat");
    // A close holds back a repeat of what was closed only until the user has been back: else a
    // message that always reads the same would never blink again.
    if (previewModel)
        previewModel->ForgetClose();
}

void TrayController::ForgetSignedOutUser()
{
    StopFlash("logout");
    if (!previewModel)
        return;
    // Also without a blink: a message held back by a close has no session, yet it still holds
    // that user's text and link. Without any message there is nothing to hide.
    if (previewModel->isSessionActive() || previewModel->unread() > 0)
        previewModel->EndSession();
    previewModel->ForgetClose();
}

void TrayController::OnFlashStopped()
{
    guarded(kLogTag, "tray preview stop failed", [&] {
        if (previewModel)
            previewModel->EndSession();
        if (const quint64 window = mainWindowId ? mainWindowId() : 0)
            platform::requestWindowAttention(window, false);
        if (trayIcon)
            trayIcon->setToolTip(kTooltip);
    });
}

void TrayController::PlayNotifyCue()
{
    if (!cueService)
        cueService = new QtAudioCueService(this);
    const QString cue = QStringLiteral("message_notify");
    cueService->play(cue);
    lastCueAtMs = now();
    qint64 duration = 0;
    if (QtAudioCueService* service = cues())
        if (const QMediaPlayer* player = service->playerFor(cue))
            duration = std::max<qint64>(0, player->duration());
    const qint64 delay = duration > 0 ? duration + kCueRepeatPadMs : kCueRepeatFallbackMs;
    QTimer::singleShot(int(delay), this, [this, cue] {
        guarded(kLogTag, "tray preview notify cue repeat failed", [&] {
            if (cueService)
                cueService->play(cue);
        });
    });
}

qint64 TrayController::now() const
{
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

bool TrayController::overflowed(const QRect& rect)
{
    if (!isValidRect(rect))
        return false;
    const QPoint centre = rect.center();
    const QString id = elementAt ? elementAt(centre) : vision::automationIdAt(centre);
    const bool collapsed = id == QLatin1String("SystemTrayIcon");
    if (collapsed && !collapsedLogged) {
        collapsedLogged = true;
        const QRect area = vision::trayNotifyAreaRect();
        writeLog(LogDebug, kLogTag,
                 "tray icon collapsed: reason=uia_system_element, id=%s, icon=%d,%d %dx%d, "
                 "notify=%d,%d %dx%d",
                 qUtf8Printable(id), rect.x(), rect.y(), rect.width(), rect.height(), area.x(),
                 area.y(), area.width(), area.height());
    }
    return collapsed;
}

QRect TrayController::TrayIconRect()
{
    if (!trayIcon)
        return {};
    const QRect geometry = trayIcon->geometry();
    if (!isValidRect(geometry))
        return {};
    if (!QGuiApplication::screenAt(geometry.center())) {
        if (now() - rectDropLoggedAtMs > kRectDropLogEveryMs - 1) {
            rectDropLoggedAtMs = now();
            writeLog(LogDebug, kLogTag,
                     "action=preview_rect_drop, reason=screen_gone, rect=%d,%d %dx%d", geometry.x(),
                     geometry.y(), geometry.width(), geometry.height());
        }
        return {};
    }
    if (geometry != iconRect || now() - iconRectCheckedAtMs >= kRectRecheckMs) {
        iconRect = geometry;
        iconRectCheckedAtMs = now();
        iconCollapsed = overflowed(geometry);
    }
    return iconCollapsed ? QRect() : geometry;
}

void TrayController::OnPreviewExposed()
{
    guarded(kLogTag, "tray preview exposure stat failed", [&] {
        if (previewModel)
            reportUrls("preview_stat_exposure", previewModel->exposureUrls());
    });
}

void TrayController::OnPreviewGoto()
{
    guarded(kLogTag, "tray preview goto failed", [&] {
        QString url;
        if (previewModel) {
            reportUrls("preview_stat_click", previewModel->clickUrls());
            url = previewModel->jumpUrlText().trimmed();
        }
        if (url.isEmpty())
            url = QStringLiteral("vyr://chat?src=tray_preview");
        writeLog(LogInfo, kLogTag, "action=preview_click_goto, reason=jump_url, url=%.160s",
                 qUtf8Printable(url));
        if (openLink && openLink(url, TrayPushSource))
            return;
        writeLog(LogWarning, kLogTag,
                 "tray preview goto: no navigator, fallback to activate main window");
        if (activateFromTray)
            activateFromTray();
    });
}

void TrayController::OnPreviewClose()
{
    guarded(kLogTag, "stop tray flash on preview close failed", [&] {
        const bool flashing = flash && flash->IsFlashing();
        writeLog(LogInfo, kLogTag, "action=preview_close_stop_flash, flashing=%d", int(flashing));
        if (flashing)
            flash->Stop("close_preview");
    });
}

}

}
