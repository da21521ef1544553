#include "app/session/MainConnectionLink.h"

#include "app/links/TrayLink.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommercePushes.h"
#include "commerce/InnerPushService.h"
#include "game/VideoRecognitionPushes.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "settings/sync/SettingsSyncService.h"

namespace lumiaro {

namespace {

/// Whether a voice call runs in `room`, the room on show.
bool inVoiceCall(const ChatRoomViewModel* room)
{
    return room && !room->voiceSessionId().isEmpty();
}

}

MainConnection* startMainConnection(QObject* owner, MainWindowManager& navigator,
                                    RedDotService& redDots, CommerceService& commerce,
                                    const buddy::BuddyPlayStatus& play, SettingsSyncService& sync,
                                    DesktopNotifier& notifier, tray::TrayController& tray)
{
    auto* connection = new MainConnection(owner);
    QObject::connect(
        connection, &MainConnection::sessionEnded, connection,
        [](const QString& text) { UserSession::instance().requestForcedLogout(text); });
    navigator.setMainConnection(connection);
    QObject::connect(&navigator, &MainWindowManager::mainWsClosing, connection,
                     &MainConnection::close);
    // A setting change that could not reach the server goes again once the server is back.
    QObject::connect(connection, &MainConnection::connected, &sync,
                     &SettingsSyncService::resendUnconfirmed);
    PushRouter& pushes = connection->pushes();
    redDots.subscribeToPushes(pushes);
    commerce::subscribeCommercePushes(pushes, connection, commerce);
    buddy::subscribeVideoRecognitionPushes(pushes, connection);
    linkTrayPushes(
        *new commerce::InnerPushService(
            pushes, play, [&navigator] { return inVoiceCall(navigator.chatRoom()); }, connection),
        notifier, tray);
    return connection;
}

}
