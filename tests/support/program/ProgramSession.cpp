#include "support/program/ProgramSession.h"
#include "support/BuildFolders.h"

#include "app/session/LoginLink.h"
#include "app/session/SessionLink.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/style/FontManager.h"

#include <QCoreApplication>

namespace test {

void startProgramSession(const QString& deviceId)
{
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    lumiaro::ServiceSettings::reload();
    FontManager::loadFonts();
    lumiaro::installConfigSessionStore();
    lumiaro::linkLoginFlow();
    UserSession::instance().init();
    UserSession::instance().onDeviceId(deviceId);
    UserAuth::instance().loadTokens();
}

}
