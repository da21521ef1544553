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
        return made;
    }();
    return *reporter;
}

void AppLaunchReporter::reportWindowRestore()
{
    reportHotLaunch(int(HotLaunchTrigger::WindowRestore));
}

void AppLaunchReporter::followWindows(lumiaro::MainWindowManager& windows)
{
    AppLaunchReporter& reporter = instance();
    QObject::connect(&windows, &lumiaro::MainWindowManager::hostWindowRestored, &reporter,
                     &AppLaunchReporter::reportWindowRestore, Qt::UniqueConnection);
}

void AppLaunchReporter::followLogin(lumiaro::LoginCoordinator& login)
{
    AppLaunchReporter& reporter = instance();
    QObject::connect(&login, &lumiaro::LoginCoordinator::sessionEstablished, &reporter,
                     &AppLaunchReporter::onSessionEstablished, Qt::UniqueConnection);
    QObject::connect(&login, &lumiaro::LoginCoordinator::sessionCleared, &reporter,
                     &AppLaunchReporter::onSessionCleared, Qt::UniqueConnection);
}
