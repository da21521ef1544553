/*
 * Checks the guides laid over the chat page: the newcomer's tutorial, the hint and the spotlight
 * at the friend button, and the comparison of version numbers. The fixture builds the page in a
 * hidden window, so a test can set the stored flags before showPage() brings it up. The tutorial
 * starts after a delay and only while its flag is unset, which is why the friend tests set that
 * flag first.
 */
#include "chat/mainpage/PageGuides.h"
#include "account/AgentInfoManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/UserSession.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/guide/FeatureGuideOverlay.h"
#include "ui/hint/HoverHintBubble.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumiaro::ChatMainPage;
using lumiaro::chatpage::PageGuides;

constexpr const char* kAgent = "agent-guide";

/// The chat page of a signed-in user in a window of the design's width.
class Guides : public test::SignedIn {
protected:
    Guides()
    {
        UserConfig::setUserId(UserSession::instance().userId());
        nexo::qz::common::AgentInfo agent;
        agent.set_agent_id(kAgent);
        agent.set_name("澜屿");
        // The spotlight's text is expected to contain this name, so it has to be in the cache
        // before the guide is shown.
        agents.updateCache(agent);
        viewModel.setAgents(&agents);
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        // Without margins the page fills the window.
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id(kAgent);
        page = new ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
    }

    void showPage()
    {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The mask appears some time after the page is shown. Null comes back if the wait runs out, so
    // the caller has to check.
    NoviceTutorialMask* waitForMask() const
    {
        test::waitUntil([&] { return page->guides()->noviceMask() != nullptr; });
        return page->guides()->noviceMask();
    }

    // The order matters: viewModel is built from play and the two volume services, so they come
    // before it. The window comes later still and is destroyed first, taking the page with it
    // while the view model is alive.
    AgentInfoManager agents;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget window;
    ChatMainPage* page = nullptr;
};

}

TEST_F(Guides, ANewcomerIsWalkedThroughTheGamesAndAbilitiesOnceAndNeverAgain)
{
    ASSERT_FALSE(UserConfig::isNoviceTutorialShown());
    showPage();
    NoviceTutorialMask* mask = waitForMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->geometry(), page->rect());
    EXPECT_EQ(mask->stepCount(), 2);
    EXPECT_EQ(mask->currentStep(), 0);
    QWidget* games = page->findChild<QWidget*>(QStringLiteral("gamesCard"));
    ASSERT_NE(games, nullptr);
    const QPoint gamesAt = games->mapTo(page, QPoint(0, 0));
    // Presses the mask near its corner, so a step moves on without its highlighted card being hit.
    const auto press = [&] { QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(5, 5)); };
    press();
    // A step takes two presses, the first opening the hole and the second moving on, so four
    // presses finish both steps. This hole is the card grown by 6 on all sides: a card of 100 by
    // 50 at (20, 30) gives 112 by 62 at (14, 24).
    EXPECT_EQ(mask->holeRect(), QRect(gamesAt, games->size()).adjusted(-6, -6, 6, 6));
    press();
    EXPECT_EQ(mask->currentStep(), 1);
    press();
    QWidget* abilities = page->botPanels()->abilityColumn();
    const QPoint abilitiesAt = abilities->mapTo(page, QPoint(0, 0));
    // The ability column grows by 6 at the top and bottom only; its width is kept.
    EXPECT_EQ(mask->holeRect(), QRect(abilitiesAt, abilities->size()).adjusted(0, -6, 0, 6));
    press();
    EXPECT_TRUE(UserConfig::isNoviceTutorialShown());
    ASSERT_TRUE(test::waitUntil([&] { return page->guides()->noviceMask() == nullptr; }));

    page->hide();
    page->show();
    // The tutorial's delay passes, and it does not come back.
    ASSERT_TRUE(test::waitUntil([&] { return !page->guides()->tutorialCheckPending(); }));
    EXPECT_EQ(page->guides()->noviceMask(), nullptr);
}

TEST_F(Guides, TheRoomsFriendGuideShowsTheHintAndIsRememberedForTheCharacter)
{
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());
    showPage();
    QPushButton* friendButton = page->botPanels()->friendButton();
    ASSERT_TRUE(friendButton->isVisible());
    // Emitted by the test itself, so the page's reaction is checked without the room's own reasons
    // for raising it.
    emit viewModel.addFriendGuideShouldShow(QString::fromLatin1(kAgent));
    ASSERT_NE(page->botPanels()->friendHint(), nullptr);
    EXPECT_EQ(page->botPanels()->friendHint()->currentTarget(), friendButton);
    EXPECT_TRUE(UserConfig::isAddFriendGuideShown(QString::fromLatin1(kAgent)));
}

TEST_F(Guides, TheFriendSpotlightPointsAtTheFriendButton)
{
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());
    showPage();
    ASSERT_TRUE(page->guides()->showFriendFeatureGuide());
    FeatureGuideOverlay* guide = FeatureGuideOverlay::current();
    ASSERT_NE(guide, nullptr);
    QPushButton* friendButton = page->botPanels()->friendButton();
    const QPoint centre = friendButton->mapTo(&window, friendButton->rect().center());
    // The spot is 80 by 80 around the button's centre in window coordinates: a centre at (900,
    // 500) puts its top left corner at (860, 460).
    EXPECT_EQ(guide->spotRect(), QRect(centre - QPoint(40, 40), QSize(80, 80)));
    EXPECT_EQ(guide->options().text, QStringLiteral("可以加澜屿的YQ好友啦，手机上也能聊天"));
    EXPECT_EQ(guide->cardRect().width(), 353);
    // The current guide is reached through a static call, so it is closed here and not left over
    // for the next test.
    guide->closeOverlay();
}

TEST(PageGuidesVersions, ComparesPartByPartWithMissingPartsAsZero)
{
    const struct {
        const char* version;
        int order;
    } cases[] = {{"0.1.7.0", 0}, {"0.1.7", 0}, {"0.1.6.9", -1}, {"0.1.10", 1}, {"0.2", 1}};
    for (const auto& [version, order] : cases)
        EXPECT_EQ(
            PageGuides::compareVersions(QString::fromLatin1(version), QStringLiteral("0.1.7")),
            order)
            << version;
}
