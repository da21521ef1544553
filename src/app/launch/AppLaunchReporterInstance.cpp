#include "app/launch/AppLaunchReporter.h"

#include "game/detect/InstalledGames.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "sdk/pharox/EventIds.h"

#include <QDateTime>
#include <QtConcurrentRun>

AppLaunchReporter::Sources AppLaunchReporter::programSources()
{
    return {
        .reportableUserId =
            [] {
                UserSession& session = UserSession::instance();
                return session.isLoggedIn() ? session.userId() : QString();
            },
        // Registry and disk work that may take seconds: never on the GUI thread.
        .installedGames =
            [] {
                return QtConcurrent::run([] {
                    return lumiaro::game::installed::installedGameIds(
                        lumiaro::game::installed::scanInstalledGames());
                });
            },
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
