#include "app/links/TrayLink.h"

#include "app/instance/ProgramEnd.h"
#include "app/links/NotifyLink.h"
#include "app/links/OpenNavUrl.h"
#include "commerce/InnerPushService.h"
#include "commerce/StatUrlReporter.h"
#include "core/log/Log.h"
#include "float/WindowCover.h"
#include "float/tray/TrayController.h"
#include "float/tray/TrayGuard.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "proto/push_common.pb.h"
#include "ui/window/FirstShownWindow.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <utility>

namespace lumiaro {

namespace {

using tray::TrayController;

/// When the tray's icon comes if no window has been shown by then.
constexpr std::chrono::milliseconds kTrayAtTheLatest{3000};

/// Other programs' windows hide most of the host window.
bool hostCovered(const QWidget* host)
{
    return host && host->windowHandle()
           && isWindowMostlyCovered(platform::WindowHandle(host->windowHandle()->winId()));
}

/// The user has the host window in front of them.
bool watchingChat(const QWidget* host)
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive && host && host->isVisible()
           && !host->isMinimized() && !hostCovered(host);
}

QString describeWatchState(const QWidget* host)
{
    return QStringLiteral("app_state=%1 host=%2 visible=%3 minimized=%4 active=%5 covered=%6")
        .arg(int(QGuiApplication::applicationState()))
        .arg(int(host != nullptr))
        .arg(int(host && host->isVisible()))
        .arg(int(host && host->isMinimized()))
        .arg(int(host && host->isActiveWindow()))
        .arg(int(hostCovered(host)));
}

/// Once, the first time something needs it while the desktop has a tray (`available`): the tray's
/// icon, its flashing and its preview. A tray that comes after the program, both started with the
/// session, gets them at the next ask.
void ensureTrayIcon(TrayController& tray, const std::function<bool()>& available)
{
    if (tray.icon() || !available())
        return;
    tray.SetupTray();
    tray.SetupFlash();
    tray.SetupPreview();
    if (tray.icon())
        tray.icon()->show();
}

/// The blink stops when the user has the host window in front of them.
void evaluateFlashStop(TrayController& tray)
{
    try {
        tray.EvaluateFlashStop();
    } catch (...) {
        writeLog(LogWarning, tray::kLogTag, "evaluate tray flash stop failed");
    }
}

QList<QString> statUrls(const nexo::qz::common::CommonInnerPushNotifyMsg& notify, int key)
{
    QList<QString> urls;
    const auto found = notify.stat_infos().find(key);
    if (found == notify.stat_infos().end())
        return urls;
    for (const std::string& url : found->second.stat_urls())
        urls.append(QString::fromStdString(url));
    return urls;
}

}

void linkTray(QGuiApplication& app, TrayController& tray,
              std::function<void(int trigger)> activateMainWindow, MainWindowManager& windows,
              ProgramEnd& programEnd, std::function<bool()> available)
{
    if (!available)
        available = &QSystemTrayIcon::isSystemTrayAvailable;
    tray.isWatchingChat = [&windows] { return watchingChat(windows.hostWindow()); };
    tray.describeWatchState = [&windows] { return describeWatchState(windows.hostWindow()); };
    tray.mainWindowId = [&windows] {
        QWidget* host = windows.hostWindow();
        return host && host->windowHandle() ? quint64(host->windowHandle()->winId()) : 0;
    };
    tray.openApp = [activateMainWindow] { activateMainWindow(TrayMenuSource); };
    tray.activateFromTray = [activateMainWindow = std::move(activateMainWindow)] {
        activateMainWindow(TrayDoubleClickSource);
    };
    tray.quitApp = [&windows] { quitProgram(windows); };
    // The router has dealt with the link whatever it answers, a refused one included: it has
    // said so itself, and the tray must not bring the window up a second time.
    tray.openLink = [](const QString& url, AppinHotSource source) {
        openNavUrl(url, source);
        return true;
    };
    tray.reportStatUrls = [](const QList<QString>& urls) {
        commerce::StatUrlReporter::reportUrls(urls);
    };
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &tray, [&tray] {
        QTimer::singleShot(0, &tray, [&tray] { evaluateFlashStop(tray); });
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &tray,
                     [&tray] { evaluateFlashStop(tray); });
    // The blink and the preview are the message of the user who was signed in when it came.
    QObject::connect(&UserSession::instance(), &UserSession::aboutToLogout, &tray, [&tray] {
        guarded(tray::kLogTag, "forget tray message at sign-out failed",
                [&] { tray.ForgetSignedOutUser(); });
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &tray, [&tray] {
        tray.StopFlash("app_exit");
        if (tray.icon())
            tray.icon()->hide();
    });
    // With the tray there, closing the host window hides it there; the tray brings it back.
    programEnd.addCloseKeepsRunning([&tray, available] {
        ensureTrayIcon(tray, available);
        return tray.icon() && tray.icon()->isVisible();
    });
    // Asking the session for its tray and putting the icon there take round trips to other
    // programs that the first page does not wait for; the icon comes once that page is on the
    // screen, with a push for it if one comes first, and a moment later when no window shows.
    runAfterFirstWindowShown(&tray, [&tray, available] { ensureTrayIcon(tray, available); });
    QTimer::singleShot(kTrayAtTheLatest, &tray,
                       [&tray, available] { ensureTrayIcon(tray, available); });
}

void stopTrayFlashAfterActivation(TrayController& tray)
{
    QTimer::singleShot(0, &tray, [&tray] {
        try {
            tray.StopFlash("enter_chat");
        } catch (...) {
            writeLog(LogWarning, tray::kLogTag, "stop tray flash on activate failed");
        }
    });
}

void linkTrayPushes(commerce::InnerPushService& pushes, DesktopNotifier& notifier,
                    TrayController& tray)
{
    linkPopupPushes(notifier, pushes);
    QObject::connect(&pushes, &commerce::InnerPushService::commonNotifyArrived, &tray,
                     [&tray](const nexo::qz::common::CommonInnerPushNotifyMsg& notify) {
                         TrayPushContent push;
                         push.title = QString::fromStdString(
                             notify.title().empty() ? notify.app_title() : notify.title());
                         push.avatarUrl = QString::fromStdString(
                             notify.icon_url().empty() ? notify.app_icon() : notify.icon_url());
                         push.content = QString::fromStdString(notify.content());
                         push.jumpUrl = QString::fromStdString(notify.jump_url());
                         push.buttonText = QString::fromStdString(notify.btn_text()).trimmed();
                         push.arrivalStatUrls = statUrls(notify, 5);
                         push.exposureStatUrls = statUrls(notify, 2);
                         push.clickStatUrls = statUrls(notify, 3);
                         ensureTrayIcon(tray, &QSystemTrayIcon::isSystemTrayAvailable);
                         tray.NotifyInnerPush(push);
                     });
}

}
