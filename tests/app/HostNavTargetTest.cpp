#include "app/links/HostNavTarget.h"
#include "account/AgentInfoManager.h"
#include "app/links/RoomSceneLink.h"
#include "commerce/CommerceService.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "roomscene/RoomScenePage.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <QSignalSpy>

#include <stdexcept>

#include <gtest/gtest.h>

using lumiaro::MainWindowManager;

TEST(HostNavTarget, TheHallRouteOpensTheRoomAndItsMailboxOnTheNextTurn)
{
    MailboxService mailboxes;
    RedDotService redDots;
    AgentInfoManager agents;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    MainWindowManager manager;
    lumiaro::HostNavTarget target{manager};
    EXPECT_FALSE(target.openMailboxOfRoomScene()) << "no room retained yet";

    lumiaro::linkRoomScene(manager, mailboxes, redDots, agents, commerce);
    ASSERT_TRUE(target.openRoomScene());
    auto* room = qobject_cast<lumiaro::roomscene::RoomScenePage*>(manager.roomScene());
    ASSERT_TRUE(room);
    QSignalSpy mailbox(room, &lumiaro::roomscene::RoomScenePage::mailboxRequested);
    EXPECT_TRUE(target.openMailboxOfRoomScene());
    EXPECT_EQ(mailbox.size(), 0) << "not at once";
    EXPECT_TRUE(mailbox.wait(2000));

    // A failure on the way is the route's own, not the mailbox button's.
    testing_support::LogCapture log;
    const QMetaObject::Connection failing =
        QObject::connect(room, &lumiaro::roomscene::RoomScenePage::mailboxRequested, room,
                         [] { throw std::runtime_error("no mailbox"); });
    EXPECT_TRUE(target.openMailboxOfRoomScene());
    EXPECT_TRUE(test::waitUntil([&] { return log.count("open mailbox by route failed") == 1; }));
    EXPECT_EQ(log.count("open mailbox failed"), 0);
    QObject::disconnect(failing);

    EXPECT_TRUE(target.openRoomScene());
    EXPECT_EQ(manager.roomScene(), room) << "the same room again";

    manager.shutdown();
}

TEST(HostNavTarget, TheApplicationBringsTheProgramForwardAndWithoutItTheTargetRaisesTheHost)
{
    MainWindowManager windows;
    QList<int> asked;
    bool taken = true;
    lumiaro::HostNavTarget target{windows, [&](int source) {
                                      asked.append(source);
                                      return taken;
                                  }};
    lumiaro::MainWindow* host = windows.ensureHostWindow();
    ASSERT_TRUE(host);

    target.activateMainWindow(7);
    EXPECT_EQ(asked, QList<int>{7});
    EXPECT_FALSE(host->isVisible()) << "the application's own way was taken";

    taken = false;
    target.activateMainWindow(8);
    EXPECT_EQ(asked, (QList<int>{7, 8}));
    EXPECT_TRUE(host->isVisible()) << "without the application the target raises the host";
    windows.shutdown();
}
