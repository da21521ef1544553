#include "float/FloatFullscreenWatch.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumiaro::FloatFullscreenWatch;

/// A ball that writes down what it is asked, in order.
struct Ball {
    bool ready = true;
    bool restoreWanted = true;
    bool throws = false;
    std::vector<std::string> asked;

    FloatFullscreenWatch::Ball links()
    {
        return {[this] { return ready; },
                [this] {
                    if (throws)
                        throw std::runtime_error("ball gone");
                    asked.push_back("hide");
                },
                [this] { asked.push_back("report"); }, [this] { return restoreWanted; },
                [this] { asked.push_back("show"); }};
    }
};

TEST(FloatFullscreenWatch, TheBallHidesInFullScreenAndComesBackOnlyWhenWanted)
{
    const struct {
        const char* what;
        bool ready;
        bool restoreWanted;
        std::vector<std::string> entering;
        std::vector<std::string> leaving;
    } cases[] = {
        {"wanted back", true, true, {"hide", "report"}, {"show"}},
        {"switch off, no play", true, false, {"hide", "report"}, {}},
        {"no ball", false, true, {}, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        lumiaro::buddy::BuddyPlayStatus play;
        Ball ball{each.ready, each.restoreWanted, false, {}};
        FloatFullscreenWatch watch(play, ball.links());
        // The detector reaches the watch the way the coordinator connects it.
        QObject::connect(watch.detector(),
                         &lumiaro::FullscreenWindowDetector::fullscreenWindowChanged, &watch,
                         &FloatFullscreenWatch::onFullscreenWindowChanged);
        // Told through the detector, as the coordinator hears it.
        emit watch.detector()->fullscreenWindowChanged(true);
        EXPECT_EQ(ball.asked, each.entering);
        EXPECT_TRUE(watch.confirmed()); // remembered even without a ball
        ball.asked.clear();
        emit watch.detector()->fullscreenWindowChanged(false);
        EXPECT_EQ(ball.asked, each.leaving);
        EXPECT_FALSE(watch.confirmed());
    }
}

TEST(FloatFullscreenWatch, StartsAndStopsOnceAndStoppingForgetsTheConfirmedState)
{
    lumiaro::buddy::BuddyPlayStatus play;
    Ball ball;
    FloatFullscreenWatch watch(play, ball.links());
    EXPECT_FALSE(watch.stop());
    EXPECT_TRUE(watch.start());
    EXPECT_FALSE(watch.start());
    EXPECT_TRUE(watch.detector()->running());
    watch.onFullscreenWindowChanged(true);
    EXPECT_TRUE(watch.stop());
    EXPECT_FALSE(watch.detector()->running());
    EXPECT_FALSE(watch.confirmed());
    watch.onFullscreenWindowChanged(true);
    // A stop that finds nothing running keeps what was confirmed.
    EXPECT_FALSE(watch.stop());
    EXPECT_TRUE(watch.confirmed());
}

TEST(FloatFullscreenWatch, AFailingBallIsCaughtAndTheStateStillConfirmed)
{
    lumiaro::buddy::BuddyPlayStatus play;
    Ball ball;
    ball.throws = true;
    FloatFullscreenWatch watch(play, ball.links());
    EXPECT_NO_THROW(watch.onFullscreenWindowChanged(true));
    EXPECT_TRUE(ball.asked.empty()); // no report after a failed hide
    EXPECT_TRUE(watch.confirmed());
}

}
