/*
 * Exercises the setters that change the ball's form, call and play states. Each one updates the
 * model and logs the change, and a change of play is also passed to the play session, which sets
 * the play status and keeps the origin. The tests look at all of these places, because the model
 * can be changed directly and the session can end play without the ball. A setter called with the
 * value already held must therefore do nothing.
 */
#include "float/ball/BallStates.h"
#include "float/ball/PopupBallModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lumiaro::PlayOrigin;

class BallStates : public testing::Test {
protected:
    // Declared in the order they depend on each other: the session is built from the three above
    // it, and `states` from the model and the session.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    lumiaro::PopupBallModel model;
    lumiaro::BallStates states{model, session};
};

TEST_F(BallStates, EachChangeIsLoggedWithTheFormsItLeavesAndEnters)
{
    const struct {
        const char* change;
        std::function<void(lumiaro::BallStates&)> make;
        std::string line;
    } cases[] = {
        {"docked", [](auto& s) { s.setMinimizedTransient(true); },
         "setMinimizedTransient: 正常 → 最小化 (no persist)"},
        {"open again", [](auto& s) { s.setMinimizedTransient(false); },
         "setMinimizedTransient: 最小化 → 正常 (no persist)"},
        {"call", [](auto& s) { s.setCallActive(true); }, "setCallActive: 空闲 → 通话中"},
        {"call ends", [](auto& s) { s.setCallActive(false); }, "setCallActive: 通话中 → 空闲"},
        {"play", [](auto& s) { s.setGameRunning(true); }, "setGameRunning: 非陪玩 → 陪玩中"},
        {"play ends", [](auto& s) { s.setGameRunning(false); }, "setGameRunning: 陪玩中 → 非陪玩"},
    };
    for (const auto& [change, make, line] : cases) {
        // Made anew for each row, so lines of earlier rows are not counted.
        const testing_support::LogCapture log;
        make(states);
        EXPECT_EQ(log.count(line), 1) << change;
    }
    EXPECT_FALSE(model.minimized());
    EXPECT_FALSE(model.callActive());
    EXPECT_FALSE(model.gameRunning());
}

TEST_F(BallStates, PlayIsToldToTheSessionOnlyWhenItChanges)
{
    states.setGameRunning(true);
    EXPECT_TRUE(model.gameRunning());
    EXPECT_TRUE(play.playing());
    EXPECT_EQ(session.origin(), PlayOrigin::Ball);

    // The session itself ended play: the ball already in step says and tells nothing.
    play.SetPlaying(false);
    // Set on the model directly, which passes nothing to the session. Model and status now both
    // say that play is over, so the setter below finds no change.
    model.setGameRunning(false);
    // Starts only now, as the line logged for the start of play would otherwise be counted too.
    const testing_support::LogCapture log;
    states.setGameRunning(false);
    EXPECT_EQ(log.count("setGameRunning"), 0);
    EXPECT_FALSE(play.playing());
}

TEST_F(BallStates, TheEndOfACallTakesTheShownLineWithIt)
{
    states.setCallActive(true);
    model.setChatText(QStringLiteral("你好"));
    // Setting an active call active again is no change, so the line stays; only going from active
    // to idle clears it.
    states.setCallActive(true);
    EXPECT_EQ(model.chatText(), QStringLiteral("你好"));
    states.setCallActive(false);
    EXPECT_FALSE(model.callActive());
    EXPECT_TRUE(model.chatText().isEmpty());
}

TEST_F(BallStates, PlayStartedFromTheWindowEndsWithIt)
{
    // With no play running, closing the window must not be recorded as the origin of anything.
    states.endPlayWithWindow();
    EXPECT_FALSE(play.playing());
    EXPECT_NE(session.origin(), PlayOrigin::WindowClosed);

    states.setGameRunning(true);
    ASSERT_TRUE(play.playing());
    // Ends play in the model and the status together, and the origin moves from `Ball` to
    // `WindowClosed`.
    states.endPlayWithWindow();
    EXPECT_FALSE(model.gameRunning());
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(session.origin(), PlayOrigin::WindowClosed);
}

}
