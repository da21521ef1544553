#include "app/session/MainConnectionLink.h"

#include "commerce/CommercePushes.h"
#include "game/VideoRecognitionPushes.h"
#include "login/MainWindowManager.h"
#include "mailbox/RedDotService.h"
#include "net/MainConnection.h"
#include "net/session/UserSession.h"

namespace lumiaro {

MainConnection* startMainConnection(QObject* owner)
{
    auto* connection = new MainConnection(owner);
    QObject::connect(
        connection, &MainConnection::sessionEnded, connection,
        [](const QString& text) { UserSession::instance().requestForcedLogout(text); });
    QObject::connect(&MainWindowManager::instance(), &MainWindowManager::mainWsClosing, connection,
                     &MainConnection::close);
    PushRouter& pushes = connection->pushes();
    RedDotService::instance().subscribeToPushes(pushes);
    commerce::subscribeCommercePushes(pushes, connection);
    buddy::subscribeVideoRecognitionPushes(pushes, connection);
    return connection;
}

}
