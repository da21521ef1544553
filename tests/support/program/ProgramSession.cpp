#include "support/program/ProgramSession.h"
#include "support/BuildFolders.h"

#include "app/session/LoginLink.h"
#include "app/session/MainConnectionLink.h"
#include "app/session/SessionLink.h"
#include "net/MainConnection.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/style/FontManager.h"

#include <QCoreApplication>
#include <QPointer>

namespace test {

MainConnection& programConnection()
{
    // One for the test program, as for the program: it goes with the application object.
    static QPointer<MainConnection> connection;
    if (!connection)
        connection = lumiaro::startMainConnection(QCoreApplication::instance());
    return *connection;
}

void startProgramSession(const QString& deviceId)
{
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    lumiaro::ServiceSettings::reload();
    FontManager::loadFonts();
    lumiaro::installConfigSessionStore();
    programConnection();
    lumiaro::linkLoginFlow();
    UserSession::instance().init();
    UserSession::instance().onDeviceId(deviceId);
    UserAuth::instance().loadTokens();
}

}
