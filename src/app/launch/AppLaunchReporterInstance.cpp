#include "app/launch/AppLaunchReporter.h"

#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "sdk/pharox/EventIds.h"

#include <QDateTime>

AppLaunchReporter::Sources AppLaunchReporter::programSources()
{
    return {
        .reportableUserId =
            [] {
                UserSession& session = UserSession::instance();
                return session.isLoggedIn() ? session.userId() : QString();
            },
        // The known games are not scanned by this program yet: none counts as installed.
        .installedGames = [] { return QString(); },
        .nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); },
    };
}

void AppLaunchReporter::reportWindowRestore()
{
    reportHotLaunch(int(HotLaunchTrigger::WindowRestore));
}

void AppLaunchReporter::followWindows(lumiaro::MainWindowManager& windows)
{
    connect(&windows, &lumiaro::MainWindowManager::hostWindowRestored, this,
            &AppLaunchReporter::reportWindowRestore, Qt::UniqueConnection);
}

void AppLaunchReporter::followLogin(lumiaro::LoginCoordinator& login)
{
    connect(&login, &lumiaro::LoginCoordinator::sessionEstablished, this,
            &AppLaunchReporter::onSessionEstablished, Qt::UniqueConnection);
    connect(&login, &lumiaro::LoginCoordinator::sessionCleared, this,
            &AppLaunchReporter::onSessionCleared, Qt::UniqueConnection);
}
