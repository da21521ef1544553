#include "app/links/GameVisionLink.h"

#include "chat/model/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/pbz/PbzGameDataReceiver.h"
#include "mainwindow/MainWindowManager.h"
#include "proto/e_common.pb.h"
#include "vision/GameVision.h"

namespace lumiaro {

void linkGameVision(QObject* owner, PbzGameDataReceiver* gameData)
{
    auto* vision = new vision::GameVision(owner);
    vision->setRoomSource([] {
        const ChatRoomViewModel* room = MainWindowManager::instance().chatRoom();
        if (!room)
            return vision::UploadRoom{};
        return vision::UploadRoom{QString::fromStdString(room->roomInfo().chat_room_id()),
                                  QString::fromStdString(room->roomInfo().agent_id())};
    });
    if (gameData)
        QObject::connect(gameData, &PbzGameDataReceiver::pbzJsonReceived, vision,
                         &vision::GameVision::takeGameData);
    buddy::BuddyPlayStatus::instance().setVision(vision);
}

}
