/*
 * Drives the energy prompts through the room's two signals and watches what reaches the page. A
 * popup request must build a visible popup that covers the page, while a balance request must only
 * run the callback given at construction. The last case ends the page's life before the room's, so
 * both signals then have to fall on nothing.
 */
#include "chat/mainpage/EnergyPrompts.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/views/EnergyLimitPopupController.h"
#include "game/BuddyPlayStatus.h"

#include "support/chat/ShownRoomPage.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using lumiaro::chatpage::EnergyPrompts;

namespace {

struct Prompts : test::ShownRoomPage {
    int refreshes = 0;
    // Never deleted here: the prompts are expected to go with the page they are given. The page
    // belongs to the base, so it exists before this initializer runs.
    EnergyPrompts* prompts = new EnergyPrompts(&page, &room, [this] { ++refreshes; });
};

}

TEST(ChatPageEnergy, TheRoomsRequestShowsThePromptOverThePage)
{
    Prompts p;
    EXPECT_EQ(p.prompts->popup()->popup(), nullptr);
    emit p.room.energyLimitPopupRequested(
        {QStringLiteral("能量不足，角色将无法与你互动"), {}, {}, 2});
    EnergyLimitPopupWidget* popup = p.prompts->popup()->popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->parentWidget(), &p.page);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry(), p.page.rect());
    EXPECT_EQ(popup->textLabel()->text(), "能量不足，角色将无法与你互动");
    EXPECT_EQ(p.refreshes, 0);
}

TEST(ChatPageEnergy, EachBalanceChangeAsksForTheBalanceOnceAndStopsWithThePage)
{
    auto p = std::make_unique<Prompts>();
    emit p->room.energyBalanceRefreshRequested();
    emit p->room.energyBalanceRefreshRequested();
    EXPECT_EQ(p->refreshes, 2);
    EXPECT_EQ(p->prompts->popup()->popup(), nullptr);

    // The room outlives a page; a page that is gone hears nothing.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    int refreshes = 0;
    {
        // Only the page lives in this block; the room and the counter stay outside, so the signals
        // emitted afterwards have a live sender and a counter that can still be checked.
        QWidget page;
        new EnergyPrompts(&page, &room, [&refreshes] { ++refreshes; });
    }
    emit room.energyBalanceRefreshRequested();
    emit room.energyLimitPopupRequested({QStringLiteral("能量不足"), {}, {}, 1});
    EXPECT_EQ(refreshes, 0);
}
