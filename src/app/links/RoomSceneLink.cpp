#include "app/links/RoomSceneLink.h"

#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxDialog.h"
#include "mainwindow/MainWindowManager.h"
#include "roomscene/RoomScenePage.h"

namespace lumiaro {

void linkRoomScene()
{
    MainWindowManager::instance().setRoomSceneFactory([](QWidget* host) -> QWidget* {
        auto* page = new roomscene::RoomScenePage(host);
        QObject::connect(page, &roomscene::RoomScenePage::settingsRequested, page,
                         [](int tab) { MainWindowManager::instance().openSettings(tab); });
        QObject::connect(page, &roomscene::RoomScenePage::mailboxRequested, page,
                         [page] { MailboxDialog::open(page); });
        return page;
    });
}

}
