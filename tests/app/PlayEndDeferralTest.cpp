/*
 * Checks that a resolution change during a game is held back: holdWhilePlaying returns true while
 * play runs, and the end of play later calls the prompt callback once.
 */
#include "app/display/PlayEndDeferral.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

namespace lumiaro {
namespace {

TEST(PlayEndDeferral, ChangesDuringOneGameGiveOnePromptAfterItAndNoneWhileItRuns)
{
    testing_support::LogCapture log;
    buddy::BuddyPlayStatus play;
    int prompts = 0;
    PlayEndDeferral deferral(play, [&] { ++prompts; });

    // No game: the prompt may show at once.
    EXPECT_FALSE(deferral.holdWhilePlaying());
    EXPECT_FALSE(deferral.pending());

    play.SetPlaying(true);
    EXPECT_TRUE(deferral.holdWhilePlaying());
    // A second change in the same game is logged again but adds no second prompt.
    EXPECT_TRUE(deferral.holdWhilePlaying());
    test::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(prompts, 0) << "nothing shows while the game runs";
    EXPECT_EQ(log.count("onResolutionChanged: suppressed during play, defer to play-end"), 2);

    play.SetPlaying(false);
    // The pending mark clears as play ends, but the callback runs only once the event loop turns,
    // which the wait below does.
    EXPECT_FALSE(deferral.pending());
    EXPECT_EQ(prompts, 0) << "the prompt follows the play end's own handling";
    ASSERT_TRUE(test::waitUntil([&] { return prompts > 0; }, std::chrono::seconds(5)));
    EXPECT_EQ(log.count("play-end: pending resolution change, defer show dialog"), 1);

    // A game without a change ends without a prompt.
    play.SetPlaying(true);
    play.SetPlaying(false);
    // Gives a prompt wrongly kept from the first game time to appear before the count is compared.
    test::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(prompts, 1);
}

}
}
