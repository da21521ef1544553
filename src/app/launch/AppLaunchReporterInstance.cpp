#include "app/launch/AppLaunchReporter.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "sdk/pharox/EventIds.h"

#include <QDateTime>

AppLaunchReporter& AppLaunchReporter::instance()
{
    static AppLaunchReporter* const reporter = [] {
        auto* made = new AppLaunchReporter({
            .reportableUserId =
                [] {
                    UserSession& session = UserSession::instance();
                    return session.isLoggedIn() ? session.userId() : QString();
                },
            // The known games are not scanned by this program yet: none counts as installed.
            .installedGames = [] { return QString(); },
            .nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); },
        });
        lumiaro::LoginCoordinator& login = lumiaro::LoginCoordinator::instance();
        QObject::connect(&login, &lumiaro::LoginCoordinator::sessionEstablished, made,
                         &AppLaunchReporter::onSessionEstablished);
        QObject::connect(&login, &lumiaro::LoginCoordinator::sessionCleared, made,
                         &AppLaunchReporter::onSessionCleared);
        QObject::connect(&lumiaro::MainWindowManager::instance(),
                         &lumiaro::MainWindowManager::hostWindowRestored, made,
                         [made] { made->reportHotLaunch(int(HotLaunchTrigger::WindowRestore)); });
        return made;
    }();
    return *reporter;
}
