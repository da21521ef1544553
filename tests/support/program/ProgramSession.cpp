#include "support/program/ProgramSession.h"

#include "app/room/ChatRoomPages.h"
#include "app/session/SessionLink.h"
#include "net/session/UserAuth.h"
#include "net/session/UserSession.h"
#include "sdk/services/ServiceSettings.h"
#include "ui/style/FontManager.h"

#include <QCoreApplication>

namespace test {

void startProgramSession(const QString& deviceId)
{
    QCoreApplication::addLibraryPath(QStringLiteral(LUMIARO_BINARY_DIR "/bin"));
    lumiaro::ServiceSettings::reload();
    FontManager::loadFonts();
    lumiaro::installConfigSessionStore();
    lumiaro::installChatRoomPages();
    UserSession::instance().init();
    UserSession::instance().onDeviceId(deviceId);
    UserAuth::instance().loadTokens();
}

}
