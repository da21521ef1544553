/*
 * Drives the logic that decides when the ball is built, shown, docked or reported, with a fake
 * ball and fake surroundings in place of real windows. Both sets of links write into one list, so
 * a case can compare the whole sequence of requests, its order included, and an extra request
 * fails as surely as a missing one. The user's preferences are the exception: they go through the
 * real UserConfig, under a user named after the running case. A case puts the ball and preferences
 * in place first, then builds the state object on the links and calls it.
 */
#include "support/LogCapture.h"

#include "core/config/UserConfig.h"
#include "float/FloatShownState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

namespace {

using lumiaro::FloatShownState;
using namespace std::chrono_literals;

constexpr int kWaitMs = 3000;

/// A ball, built or still to be, that writes down what it is asked, in order.
struct Ball {
    // Cases fill these fields by position, so their order is part of the contract: Ball{true,
    // false} is a ball still to be built that does not exist yet. Since nearly all are bools, a
    // reordering would compile and quietly change what the cases mean.
    bool pending = false;
    bool exists = true;
    bool visible = false;
    bool minimized = false;
    bool menuBar = true;
    bool pet = true;
    std::vector<std::string> asked;

    // The links capture this Ball by address, so it has to outlive the state object that holds
    // them. Assigning a new Ball to the fixture's member keeps that address valid.
    FloatShownState::Ball links()
    {
        return {[this] {
                    // A build request counts once: it is recorded only while the ball is pending,
                    // and it then makes the ball exist. Without this guard a repeated request
                    // would show up as a second "build".
                    if (!pending)
                        return;
                    pending = false;
                    exists = true;
                    asked.push_back("build");
                },
                [this] { return pending; },
                [this] { return exists; },
                [this](bool show) {
                    visible = show;
                    asked.push_back(show ? "show" : "hide");
                },
                [this] { return visible; },
                [this] { return minimized; },
                [this](bool mini) {
                    // This link and the next change the same flag and differ in the word they
                    // record. That lets a case tell which way was taken: the minimize button
                    // expects "set docked", the sign-in expects "dock".
                    minimized = mini;
                    asked.push_back(mini ? "set docked" : "set open");
                },
                [this](bool mini) {
                    minimized = mini;
                    asked.push_back(mini ? "dock" : "undock");
                },
                [this] { return menuBar; },
                [this](bool mini) { asked.push_back(mini ? "bar docked" : "bar open"); },
                [this](bool mini) { asked.push_back(mini ? "announce docked" : "announce open"); },
                [this] { return pet; }};
    }
};

/// A signed-in user of each case's own, and the play and reports around the ball.
class ShownState : public testing::Test {
protected:
    void SetUp() override
    {
        // Each case gets a user named after it, so preferences stored by one case are not read by
        // another.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override { UserConfig::setUserId({}); }

    FloatShownState::Links links()
    {
        // These write into the ball's own list rather than one of their own, which is what fixes
        // the order between, say, storing the switch and hiding the ball.
        return {[this] { return playing; },
                [this](bool on) { ball.asked.push_back(on ? "stored on" : "stored off"); },
                [this](const QString& agent) {
                    ball.asked.push_back("character " + agent.toStdString());
                },
                [this] { ball.asked.push_back("follow play"); },
                [this](bool mini) { ball.asked.push_back(mini ? "click docked" : "click open"); },
                [this](int state, const QString& reason) {
                    ball.asked.push_back("state " + std::to_string(state) + " "
                                         + reason.toStdString());
                }};
    }

    Ball ball;
    bool playing = false;
};

TEST_F(ShownState, AtSignInTheBallShowsInTheUsersFormFollowsPlayOrWaitsHiddenToBeBuilt)
{
    // Play outranks the switch: both rows in play end in "follow play", with no "show" or "dock".
    // A ball still to be built is built first when it is needed, so the third row gives "build",
    // "character agent-7", "show", "dock". A ball neither pending nor existing gets no request at
    // all, not even for its character.
    const struct {
        const char* what;
        bool switchOn;
        bool playing;
        bool preferMinimized;
        bool pending;
        bool exists;
        std::vector<std::string> asked;
    } cases[] = {
        {"switch on, docked by preference",
         true,
         false,
         true,
         false,
         true,
         {"character agent-7", "show", "dock"}},
        {"switch on, open as preferred",
         true,
         false,
         false,
         false,
         true,
         {"character agent-7", "show"}},
        {"switch on, ball still to build",
         true,
         false,
         true,
         true,
         false,
         {"build", "character agent-7", "show", "dock"}},
        // A hidden ball is not built for the sign-in, nor shown or put in the user's form.
        {"switch off", false, false, true, true, false, {"character agent-7"}},
        {"in play, switch off",
         false,
         true,
         true,
         true,
         false,
         {"build", "character agent-7", "follow play"}},
        {"in play, switch on",
         true,
         true,
         false,
         false,
         true,
         {"character agent-7", "follow play"}},
        // The ball was built and has gone since: nothing is there to show.
        {"ball gone", true, false, true, false, false, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        UserConfig::setFloatWindowVisible(each.switchOn);
        UserConfig::setFloatWindowMinimized(each.preferMinimized);
        UserConfig::setCurrentAgentId(QStringLiteral("agent-7"));
        // Only pending and exists are given; the other fields take their defaults, and the list of
        // requests starts empty for each row.
        ball = Ball{each.pending, each.exists};
        playing = each.playing;
        FloatShownState shown(ball.links(), links(), nullptr);
        shown.afterLogin();
        EXPECT_EQ(ball.asked, each.asked);
    }
}

TEST_F(ShownState, TheSwitchIsStoredAtOnceAndShowsTheBallAfterThePauseOnlyWhileItStaysOn)
{
    ball = Ball{true, false};
    FloatShownState shown(ball.links(), links(), nullptr);
    // Short enough to keep the case quick, yet the on and off calls below follow each other with
    // no event loop between them, so the switch goes off well inside the pause.
    shown.setShowDelay(50ms);
    QSignalSpy announced(&shown, &FloatShownState::switchChanged);

    shown.applySwitch(true, QStringLiteral("floatSwitch"));
    EXPECT_TRUE(shown.showPending());
    shown.applySwitch(false, QStringLiteral("floatSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.showPending(); }, kWaitMs));
    // The build does not wait for the pause, since it is recorded before the switch goes off. The
    // show does wait, and "show" is missing here because the switch went off in time.
    EXPECT_EQ(ball.asked, (std::vector<std::string>{"stored on", "build", "stored off", "hide"}));
    EXPECT_FALSE(UserConfig::isFloatWindowVisible());

    ball.asked.clear();
    // The ball was built in the first round and is no longer pending, so this round records no
    // second "build".
    shown.applySwitch(true, QStringLiteral("floatSwitch"));
    EXPECT_TRUE(ball.asked == std::vector<std::string>{"stored on"}) << "shown before the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.showPending(); }, kWaitMs));
    EXPECT_EQ(ball.asked, (std::vector<std::string>{"stored on", "show"}));
    EXPECT_TRUE(UserConfig::isFloatWindowVisible());

    // One announcement for each of the three calls; the delayed show adds none of its own.
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced[0][0].toBool(), true);
    EXPECT_EQ(announced[1][0].toBool(), false);
    EXPECT_EQ(announced[2][0].toBool(), true);
}

TEST_F(ShownState, TheMinimizeButtonFlipsTheFormStoresItAndTellsTheMenuBarWhenThereIsOne)
{
    const struct {
        const char* what;
        bool minimized;
        bool menuBar;
        std::vector<std::string> asked;
    } cases[] = {
        {"open, with bar",
         false,
         true,
         {"click docked", "set docked", "bar docked", "announce docked"}},
        {"docked, with bar", true, true, {"click open", "set open", "bar open", "announce open"}},
        {"open, no bar", false, false, {"click docked", "set docked", "announce docked"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The saved preference starts out equal to the ball's form, so finding the opposite value
        // afterwards proves that the button wrote it.
        UserConfig::setFloatWindowMinimized(each.minimized);
        ball = Ball{};
        ball.minimized = each.minimized;
        ball.menuBar = each.menuBar;
        FloatShownState shown(ball.links(), links(), nullptr);
        const testing_support::LogCapture log;
        shown.toggleMinimized();
        // The click is reported first and already carries the new form: an open ball gives "click
        // docked" before "set docked".
        EXPECT_EQ(ball.asked, each.asked);
        EXPECT_EQ(UserConfig::isFloatWindowMinimized(), !each.minimized);
        // Stored once, and said once.
        EXPECT_EQ(log.count("悬浮窗最小化态已保存: "), 1);
        // The log names the new form, so a ball that was minimized logs the word for open, and an
        // open one the word for minimized.
        EXPECT_EQ(
            log.count(std::string("悬浮窗最小化态已保存: ") + (each.minimized ? "展开" : "最小化")),
            1);
    }
}

TEST_F(ShownState, TheReportedStateIsHiddenPetPictureOrMinimized)
{
    // The rows overlap on purpose to fix which fact wins. A hidden ball reports 0 even though it
    // is minimized and has a pet, and a minimized one reports 3 rather than the 2 of a picture.
    const struct {
        const char* what;
        bool exists;
        bool visible;
        bool minimized;
        bool pet;
        int state;
    } cases[] = {
        {"gone", false, true, false, true, 0},     {"hidden", true, false, true, true, 0},
        {"pet", true, true, false, true, 1},       {"picture", true, true, false, false, 2},
        {"minimized", true, true, true, false, 3},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // By position: pending, exists, visible, minimized, menuBar, pet. The menu bar is fixed at
        // true, as it is not varied here.
        ball = Ball{false, each.exists, each.visible, each.minimized, true, each.pet};
        FloatShownState shown(ball.links(), links(), nullptr);
        EXPECT_EQ(shown.stateType(), each.state);
        ball.asked.clear();
        shown.syncStateType(QStringLiteral("visibleChanged"));
        // The reason is passed on unchanged behind the number, so the pet row gives "state 1
        // visibleChanged".
        EXPECT_EQ(ball.asked, std::vector<std::string>{"state " + std::to_string(each.state)
                                                       + " visibleChanged"});
    }
}

}
