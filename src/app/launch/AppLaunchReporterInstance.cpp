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
        QObject::connect(&lumiaro::MainWindowManager::instance(),
                         &lumiaro::MainWindowManager::hostWindowRestored, made,
                         [made] { made->reportHotLaunch(int(HotLaunchTrigger::WindowRestore)); });
        return made;
    }();
    return *reporter;
}

void AppLaunchReporter::followLogin(lumiaro::LoginCoordinator& login)
{
    AppLaunchReporter& reporter = instance();
    QObject::connect(&login, &lumiaro::LoginCoordinator::sessionEstablished, &reporter,
                     &AppLaunchReporter::onSessionEstablished, Qt::UniqueConnection);
    QObject::connect(&login, &lumiaro::LoginCoordinator::sessionCleared, &reporter,
                     &AppLaunchReporter::onSessionCleared, Qt::UniqueConnection);
}
