#include "app/launch/AppLaunchReporter.h"

#include "net/session/UserSession.h"

#include <QDateTime>

AppLaunchReporter& AppLaunchReporter::instance()
{
    static AppLaunchReporter* const reporter = new AppLaunchReporter({
        .reportableUserId =
            [] {
                UserSession& session = UserSession::instance();
                return session.isLoggedIn() ? session.userId() : QString();
            },
        // The known games are not scanned by this program yet: none counts as installed.
        .installedGames = [] { return QString(); },
        .nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); },
    });
    return *reporter;
}
