#include "chat/mainpage/PlaySection.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GamePlayAreaView.h"

#include "support/chat/ShownRoomPage.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::chatpage::PlaySection;

namespace {

/// The settings tab of the system's permissions, which buddy play needs.
constexpr int kSystemPermissionsTab = 1;

/// The play section over a shown page and its room, as the page builds it.
struct Play : test::ShownRoomPage {
    PlaySection* section = new PlaySection(&page, &room, room.agents());
};

}

TEST(ChatPagePlay,
     TheCardComesFirstThePlayAreaJoinsItWhenThePageFollowsPlayAndItsRequestsLeaveThroughIt)
{
    Play p;
    ASSERT_NE(p.section->games(), nullptr);
    EXPECT_EQ(p.section->card(), p.section->games()->card());
    EXPECT_EQ(p.section->card()->parentWidget(), &p.page);
    EXPECT_EQ(p.section->flow(), nullptr);
    EXPECT_EQ(p.section->playArea(), nullptr);

    p.section->followPlay();
    ASSERT_NE(p.section->flow(), nullptr);
    ASSERT_NE(p.section->playArea(), nullptr);
    EXPECT_EQ(p.section->playArea()->parentWidget(), p.section->card())
        << "the play area is the card's top strip, not a panel of the page";

    // The card's requests leave through the section.
    QSignalSpy requested(p.section, &PlaySection::settingsRequested);
    emit p.section->playArea()->infoOptionClicked();
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested.at(0).at(0).toInt(), kSystemPermissionsTab);
}
