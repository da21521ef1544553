/*
 * Starts the play clock on a shared play record, then quits twice through an object built on that
 * record: the first quit stops the clock, the second finds it stopped and leaves it so.
 */
#include "float/FloatProgramEnd.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayTimer.h"

#include <gtest/gtest.h>

using lumiaro::FloatProgramEnd;

TEST(FloatProgramEnd, QuittingStopsThePlayClockAndASecondQuitChangesNothing)
{
    lumiaro::buddy::BuddyPlayStatus play;
    FloatProgramEnd end(play);
    play.clock().start(
        {QStringLiteral("session-1"), QStringLiteral("3"), QStringLiteral("agent-1")});
    ASSERT_TRUE(play.clock().running());
    end.onQuit();
    EXPECT_FALSE(play.clock().running());
    end.onQuit();
    EXPECT_FALSE(play.clock().running());
}
