/*
 * Checks the order of the steps FloatPlayMode asks of a float window when play begins or ends, and
 * where its notices and hints are shown. Window supplies the callbacks; those that act go through
 * step, which writes the name down before it may throw, so a failing step still appears in the
 * list. Plain queries such as ballReady and minimized record nothing, which keeps the expected
 * lists to actions. A Window has to outlive the mode built from it, because its links capture the
 * window's address.
 */
#include "float/FloatPlayMode.h"
#include "game/PlaySession.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumiaro::FloatPlayMode;
using lumiaro::PlayNotice;
using Steps = std::vector<std::string>;

/// A float window that writes down each step it is asked to take, in order.
struct Window {
    bool ballReady = true;
    bool minimized = false;
    // True adds "start call" between "play form" and "announce shown" when play begins; the end of
    // play takes the same steps either way.
    bool pageCallOff = false;
    // What the full-screen watch link answers: true stands for a watch that this very request
    // started, and it brings the kFallbackStart log line.
    bool watchStarts = true;
    /// The step that throws, when set; `throwsStd` says whether with a standard exception.
    std::string throwsAt;
    bool throwsStd = true;
    Steps steps;

    // Records first and compares afterwards: with throwsAt set to "play form", the list ends in
    // "play form" and the exception leaves from there.
    void step(const std::string& name)
    {
        steps.push_back(name);
        if (name != throwsAt)
            return;
        if (throwsStd)
            throw std::runtime_error("broken " + name);
        // An int is no std::exception, so it passes a handler for that type and is stopped only by
        // a catch-all.
        throw 7;
    }

    FloatPlayMode::Links links()
    {
        // The links are matched by position and many share a signature, so two swapped entries
        // would still compile and show up only as wrong steps.
        return {[this] {
                    // Throws by itself instead of through step, since this query is not a recorded
                    // step; the case that fails here expects an empty list.
                    if (throwsAt == "ball ready")
                        throw std::runtime_error("broken ball ready");
                    return ballReady;
                },
                [this] { return minimized; },
                [this](bool playing) { step(playing ? "ball in play" : "ball out of play"); },
                [this] { step("watch mic keys"); },
                [this] { step("unwatch mic keys"); },
                [this] { step("play form"); },
                [this] { step("own form"); },
                [this] { return pageCallOff; },
                [this] { step("start call"); },
                [this] { step("announce shown"); },
                [this] {
                    step("start fullscreen watch");
                    return watchStarts;
                },
                [this] { step("report began"); },
                [this] { step("report ended"); },
                [this] { step("quiet"); },
                [this](const QString& text) { step("mini speech " + text.toStdString()); },
                [this](const QString& text) { step("chat line " + text.toStdString()); },
                [this](const QString& text) { step("toast ball " + text.toStdString()); },
                [this](const QString& text) { step("toast page " + text.toStdString()); }};
    }
};

// Has to keep matching the text the mode logs, or the "watch stopped" case counts 0 where it
// expects 1.
constexpr char kFallbackStart[] = "onPlayingChanged(true): detector 未启动，兜底补启动";

TEST(FloatPlayMode, PlayBeginsInOrderAndStartsTheCallOnlyWhenOffAndSaysWhenItStartedTheWatch)
{
    const struct {
        const char* what;
        bool pageCallOff;
        bool watchStarts;
        Steps steps;
    } cases[] = {
        {"call on, watch running",
         false,
         false,
         {"ball in play", "watch mic keys", "play form", "announce shown", "start fullscreen watch",
          "report began"}},
        {"call off, watch stopped",
         true,
         true,
         {"ball in play", "watch mic keys", "play form", "start call", "announce shown",
          "start fullscreen watch", "report began"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        testing_support::LogCapture log;
        Window window;
        window.pageCallOff = each.pageCallOff;
        window.watchStarts = each.watchStarts;
        FloatPlayMode(window.links()).onPlayingChanged(true);
        EXPECT_EQ(window.steps, each.steps);
        EXPECT_EQ(log.count(kFallbackStart), each.watchStarts ? 1 : 0);
    }
}

TEST(FloatPlayMode, PlayEndsQuietFirstAndTheFormLastWhateverTheCallAndWatch)
{
    for (const bool callOff : {false, true}) {
        Window window;
        window.pageCallOff = callOff;
        FloatPlayMode(window.links()).onPlayingChanged(false);
        // Leaving the ball's play state and going quiet come before the reports end, and the
        // window gets its own form back as the last step.
        EXPECT_EQ(window.steps, (Steps{"ball out of play", "quiet", "unwatch mic keys",
                                       "report ended", "own form"}))
            << "call off " << callOff;
    }
}

TEST(FloatPlayMode, NothingHappensWhileTheBallCannotBeBuilt)
{
    for (const bool playing : {true, false}) {
        Window window;
        window.ballReady = false;
        FloatPlayMode(window.links()).onPlayingChanged(playing);
        // An unready ball stops the change before its first step in both directions, so not even
        // "ball in play" or "ball out of play" is recorded.
        EXPECT_TRUE(window.steps.empty()) << "playing " << playing;
    }
}

// Steps taken before the exception are not undone and later ones are not tried. With "play form"
// failing, the first two steps stay in the list and "announce shown" is never reached; the log
// line is the prefix followed by the exception's text, "broken play form".
TEST(FloatPlayMode, AStepThatThrowsEndsTheChangeThereWithItsLogLine)
{
    const struct {
        bool playing;
        const char* throwsAt;
        bool throwsStd;
        Steps steps;
        const char* line;
    } cases[] = {
        {true, "ball ready", true, {}, "onPlayingChanged exception: broken ball ready"},
        {true,
         "play form",
         true,
         {"ball in play", "watch mic keys", "play form"},
         "onPlayingChanged exception: broken play form"},
        {false,
         "quiet",
         false,
         {"ball out of play", "quiet"},
         "onPlayingChanged unknown exception"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.throwsAt);
        testing_support::LogCapture log;
        Window window;
        window.throwsAt = each.throwsAt;
        window.throwsStd = each.throwsStd;
        FloatPlayMode mode(window.links());
        EXPECT_NO_THROW(mode.onPlayingChanged(each.playing));
        EXPECT_EQ(window.steps, each.steps);
        EXPECT_EQ(log.count(each.line), 1);
    }
}

TEST(FloatPlayMode, ANoticeShowsWhereTheSessionSaysAndThoseOfThePagesWindowAreLeftToIt)
{
    const struct {
        PlayNotice::Place place;
        Steps steps;
    } cases[] = {
        {PlayNotice::Place::Ball, {"toast ball 陪玩准备中"}},
        {PlayNotice::Place::Page, {"toast page 陪玩准备中"}},
        {PlayNotice::Place::PageWindow, {}},
    };
    for (const auto& [place, steps] : cases) {
        Window window;
        FloatPlayMode(window.links()).showNotice({place, QStringLiteral("陪玩准备中")});
        // The enum is printed as a number, so a failure names the place by its position in the
        // enum.
        EXPECT_EQ(window.steps, steps) << "place " << int(place);
    }
}

// The ball's form picks between mini speech and chat line, and the page toast follows in both
// cases. Without a ready ball the toast is all that is left, so the hint still gets through.
TEST(FloatPlayMode, TheNoGameHintIsSaidInTheBallsFormAndAlwaysOverThePage)
{
    const struct {
        bool ballReady;
        bool minimized;
        Steps steps;
    } cases[] = {
        {true, true, {"mini speech 请先启动游戏哦", "toast page 请先启动游戏哦"}},
        {true, false, {"chat line 请先启动游戏哦", "toast page 请先启动游戏哦"}},
        {false, false, {"toast page 请先启动游戏哦"}},
    };
    for (const auto& [ballReady, minimized, steps] : cases) {
        Window window;
        window.ballReady = ballReady;
        window.minimized = minimized;
        FloatPlayMode(window.links()).showNoGameHint(QStringLiteral("请先启动游戏哦"));
        EXPECT_EQ(window.steps, steps) << "ready " << ballReady << " minimized " << minimized;
    }
}

}
