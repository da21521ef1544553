#include "app/room/ChatRoomPages.h"

#include "chat/bubbles/VoiceWaveAnimator.h"
#include "chat/mainpage/ChatMainPage.h"
#include "login/MainWindowManager.h"

namespace lumiaro {

void installChatRoomPages(MainConnection& connection)
{
    MainWindowManager::instance().setRoomPageKit({
        .create = [&connection](const nexo::qz::common::ChatRoomInfo& room, QWidget* host)
            -> RoomPage* { return new ChatMainPage(room, &connection, host); },
        .clearVoiceWaves = [] { VoiceWaveAnimator::instance()->clearAll(); },
    });
}

}
