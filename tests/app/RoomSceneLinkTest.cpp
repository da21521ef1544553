#include "app/links/RoomSceneLink.h"
#include "account/AgentInfoManager.h"
#include "commerce/CommerceService.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mailbox/views/MailboxDetailWidget.h"
#include "mailbox/views/MailboxDialog.h"
#include "mainwindow/MainWindowManager.h"
#include "mainwindow/RoomPage.h"
#include "proto/e_common.pb.h"
#include "roomscene/RoomScenePage.h"
#include "roomscene/RoomSceneViewModel.h"
#include "roomscene/page/RoomTopLeftBar.h"
#include "settings/dialog/SettingsDialog.h"
#include "support/server/Wait.h"
#include "support/session/ChatPageStandIn.h"
#include "support/session/ServerFixture.h"
#include "ui/strips/WindowControlWidget.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainWindowManager;
using lumiaro::roomscene::RoomScenePage;

/// The room scene as the program builds it, over a stand-in chat page of the navigator's window.
class RoomSceneLink : public WithServer {
protected:
    RoomSceneLink()
    {
        signIn();
        lumiaro::linkRoomScene(manager, mailbox, redDots, agents, commerce);
        manager.setRoomPageKit({.create = [](const nexo::qz::common::ChatRoomInfo&,
                                             QWidget* host) -> lumiaro::RoomPage* {
                                    return new test::ChatPageStandIn(host);
                                },
                                .clearVoiceWaves = [] {}});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id("A1");
        manager.openChatRoomWindow(room);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    }
    ~RoomSceneLink() override { manager.shutdown(); }

    // Returns null when the scene is of another type or does not show its bar and coin chip in
    // time, so callers must assert on the result before using it. It can be called again after the
    // scene was left.
    RoomScenePage* openRoom()
    {
        manager.openRoomScene();
        auto* page = qobject_cast<RoomScenePage*>(manager.roomScene());
        const bool built = page && test::waitUntil([&] {
                               return page->isVisible() && page->topLeftBar() && page->coinChip();
                           });
        return built ? page : nullptr;
    }

    // Members are destroyed in reverse order, so the manager goes first and the services it was
    // linked to outlive it. For the same reason play stands before commerce, which is built from
    // it.
    MailboxService mailbox;
    RedDotService redDots;
    AgentInfoManager agents;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    MainWindowManager manager;
};

TEST_F(RoomSceneLink, TheSettingButtonOpensTheSettingsOnTheGeneralTab)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    QTest::mouseClick(room->topLeftBar()->settingButton(), Qt::LeftButton);
    lumiaro::SettingsDialog* settings = manager.settingsDialog();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->currentTab(), lumiaro::SettingsDialog::General);
}

TEST_F(RoomSceneLink, TheMailboxButtonRaisesOneMailboxThatPutsOutItsDotsOncePerClick)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    redDots.applyRedDot(nexo::qz::common::RED_POS_SITE_MSG, true);
    // Makes sure the dot is lit first; otherwise its going out at the end would prove nothing.
    ASSERT_TRUE(room->topLeftBar()->redDot());
    QPushButton* mailbox = room->topLeftBar()->mailboxButton();
    QTest::mouseClick(mailbox, Qt::LeftButton);
    QTest::mouseClick(mailbox, Qt::LeftButton);

    // The search covers direct children of the scene only. One dialog after two clicks means that
    // the second click used the first one's mailbox again.
    const auto dialogs = room->findChildren<MailboxDialog*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.front()->isVisible());
    // Each click reads the site messages' dot and the home button's dot once, not twice.
    server.waitFor("ReadRedDot", 4);
    QTest::qWait(500); // Time for a fifth read, which must not go.
    EXPECT_EQ(server.record("ReadRedDot").size(), 4);
    EXPECT_TRUE(test::waitUntil([&] { return !room->topLeftBar()->redDot(); }))
        << "the dot goes out once the server confirms";
}

TEST_F(RoomSceneLink, TheBalanceChipsStandLeftOfTheWindowButtonsAndAreMadeOnce)
{
    RoomScenePage* room = openRoom();
    ASSERT_TRUE(room);
    MembershipCoinChip* coins = room->coinChip();
    MembershipTokenChip* energy = room->tokenChip();
    ASSERT_TRUE(coins && energy);
    EXPECT_TRUE(coins->isVisible());
    EXPECT_TRUE(energy->isVisible());
    // From left to right the order is energy, coins, window buttons. geometry() is relative to a
    // widget's parent, so these comparisons hold only while the three share one parent.
    const QRect controls = room->windowControls()->geometry();
    EXPECT_LT(coins->geometry().right(), controls.left());
    EXPECT_LT(energy->geometry().right(), coins->geometry().left());
    // QRect::center() rounds to whole pixels, so an odd and an even height may differ by one.
    EXPECT_NEAR(coins->geometry().center().y(), controls.center().y(), 1);
    EXPECT_EQ(coins->geometry().size(), energy->geometry().size());
    EXPECT_EQ(coins->scene(), 4);
    EXPECT_EQ(coins->fromId(), 2);
    EXPECT_EQ(coins->pageId(), int(PageId::HomePage));

    room->viewModel()->exitScene();
    // Waits until another page is current, since openRoom could otherwise succeed on a scene that
    // was never left.
    ASSERT_TRUE(test::waitUntil([&] { return manager.hostWindow()->currentPage() != room; }));
    ASSERT_EQ(openRoom(), room);
    EXPECT_EQ(room->coinChip(), coins) << "the chips are made once";
    // Searches the whole scene, so it would also find a second chip that coinChip() does not
    // return.
    EXPECT_EQ(room->findChildren<MembershipCoinChip*>().size(), 1);
    EXPECT_TRUE(coins->isVisible());
}

}
