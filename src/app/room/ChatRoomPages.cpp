#include "app/room/ChatRoomPages.h"

#include "chat/bubbles/VoiceWaveAnimator.h"
#include "chat/mainpage/ChatMainPage.h"
#include "mainwindow/MainWindowManager.h"

namespace lumiaro {

void installChatRoomPages()
{
    MainWindowManager::instance().setRoomPageKit({
        .create = [](const nexo::qz::common::ChatRoomInfo& room, QWidget* host) -> RoomPage* {
            return new ChatMainPage(room, host);
        },
        .clearVoiceWaves = [] { VoiceWaveAnimator::instance()->clearAll(); },
    });
}

}
