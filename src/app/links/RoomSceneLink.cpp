#include "app/links/RoomSceneLink.h"

#include "mainwindow/MainWindowManager.h"
#include "roomscene/RoomScenePage.h"

namespace lumiaro {

void linkRoomScene()
{
    // The page's settings and mailbox requests are answered where those dialogs are built.
    MainWindowManager::instance().setRoomSceneFactory(
        [](QWidget* host) -> QWidget* { return new roomscene::RoomScenePage(host); });
}

}
