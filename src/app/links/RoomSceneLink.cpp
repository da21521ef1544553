#include "app/links/RoomSceneLink.h"

#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxDialog.h"
#include "mainwindow/MainWindowManager.h"
#include "roomscene/RoomScenePage.h"
#include "roomscene/RoomSceneWarmUp.h"
#include "ui/window/FirstShownWindow.h"

#include <QCoreApplication>

namespace lumiaro {

void linkRoomScene(MainWindowManager& windows, MailboxService& mailbox, RedDotService& redDots,
                   AgentInfoManager& agents, CommerceService& commerce)
{
    windows.setRoomSceneFactory(
        [&windows, &mailbox, &redDots, &agents, &commerce](QWidget* host) -> QWidget* {
            auto* page = new roomscene::RoomScenePage(windows, redDots, agents, commerce, host);
            QObject::connect(page, &roomscene::RoomScenePage::settingsRequested, page,
                             [&windows](int tab) { windows.openSettings(tab); });
            QObject::connect(
                page, &roomscene::RoomScenePage::mailboxRequested, page,
                [&mailbox, &redDots, page] { MailboxDialog::open(mailbox, redDots, page); });
            return page;
        });
    // The first room would wait for the graphics driver and Qt Quick; the first page has no use
    // for them, so they are readied once it is on the screen.
    runAfterFirstWindowShown(qApp, [] { roomscene::RoomSceneWarmUp::start(); });
}

}
