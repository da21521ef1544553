/*
 * Drives FloatPageCall between a chat page and a ball that are both made of lambdas over the
 * fields of Stage. A switch asked of the page goes through the bound callback, which flips
 * pageActive and calls back into onCallActiveChanged before it returns, so the object under test
 * is re-entered in the middle of its own call. Ending play through the ball re-enters it in the
 * same way. The cases set the fields, make one call, and read what was recorded in cues,
 * ballShows, switches and playEnds, or the captured log.
 */
#include "float/FloatPageCall.h"
#include "float/FloatWindowCoordinator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using lumiaro::FloatPageCall;

/// A chat page, its input and a ball that write down what they are asked; the page tells of its
/// call's change at once, as the real page does.
struct Stage {
    // The flags down to playing are read by the lambdas when they run, so a case may change them
    // after the stage is built and bound.
    bool hasInput = true;
    bool pageActive = false;
    bool inputThrows = false;
    bool ballBuilt = true;
    bool ballCallActive = false;
    bool playing = false;
    // Counts the requests to end play; a count above one for a single call's end would mean that
    // the nested report ended play a second time.
    int playEnds = 0;
    std::vector<std::string> cues;
    std::vector<bool> ballShows;
    std::vector<bool> switches;
    lumiaro::FloatAudioCueService cueService;
    // Held by pointer so that a case can destroy the page while the call still has its binding.
    std::unique_ptr<QObject> page = std::make_unique<QObject>();
    std::unique_ptr<FloatPageCall> call;

    // The lambdas capture this, so a stage has to stay where it was built.
    Stage()
    {
        cueService.cuePlayer = [this](const QString& cue) { cues.push_back(cue.toStdString()); };
        call = std::make_unique<FloatPageCall>(
            cueService,
            FloatPageCall::Ball{[this] { return ballBuilt; }, [this] { return ballBuilt; },
                                [this] { return ballCallActive; },
                                [this](bool active) { ballShows.push_back(active); },
                                [this] { return playing; },
                                [this] {
                                    // Ending play ends the ball's call, which is
                                    // told back while play still runs.
                                    ++playEnds;
                                    // Reported while playing is still true, the worst moment: the
                                    // code under test must already know that it is ending play, or
                                    // this nested report would ask for the end again and recurse.
                                    call->onCallActiveChanged(false);
                                    playing = false;
                                }});
        bindPage();
    }

    void bindPage()
    {
        call->bind(page.get(), {[this] { return pageActive; },
                                [this](bool active) {
                                    // Thrown before anything is recorded or changed, so after a
                                    // throw pageActive and switches are as they were.
                                    if (inputThrows)
                                        throw std::runtime_error("input gone");
                                    if (!hasInput)
                                        return false;
                                    // A request is recorded even if the page is already in that
                                    // state; only a page without input leaves no trace and answers
                                    // false.
                                    switches.push_back(active);
                                    // Compared before the assignment, so that a request for the
                                    // state the page already has tells of no change.
                                    const bool changed = pageActive != active;
                                    pageActive = active;
                                    if (changed)
                                        call->onCallActiveChanged(active);
                                    return true;
                                }});
    }
};

TEST(FloatPageCall, OnlyACallTheUserSwitchedSoundsItsCue)
{
    Stage stage;
    // The page reports the change from inside setActive, while the cue is held back: the ball
    // shows the call, no cue is recorded, and the suppression is lifted again on return.
    stage.call->setActive(true);
    EXPECT_TRUE(stage.cues.empty());
    EXPECT_EQ(stage.ballShows, std::vector<bool>{true});
    EXPECT_FALSE(stage.cueService.suppressed);
    // The user ends the call in the page.
    stage.pageActive = false;
    // Setting pageActive directly goes past the bound switch, so the report has to be sent by
    // hand, and it arrives outside setActive, where the cue sounds.
    stage.call->onCallActiveChanged(false);
    EXPECT_EQ(stage.cues, std::vector<std::string>{"voice_end"});
    // A throwing switch lets the next cue sound.
    stage.inputThrows = true;
    // The exception reaches the caller, yet suppressed must be false afterwards; left set, it
    // would silence the cue of the next call that the user ends.
    EXPECT_THROW(stage.call->setActive(true), std::runtime_error);
    EXPECT_FALSE(stage.cueService.suppressed);
}

TEST(FloatPageCall, TheCallsEndEndsPlayOnceThoughEndingPlayEndsTheCallAgain)
{
    Stage stage;
    stage.call->setActive(true);
    stage.playing = true;
    stage.pageActive = false;
    // The outer report asks the ball to end play, and that sends a second report before playing is
    // cleared. Both show the ball an ended call, hence one true and two false, but only one end of
    // play is asked for.
    stage.call->onCallActiveChanged(false);
    EXPECT_EQ(stage.playEnds, 1);
    EXPECT_EQ(stage.ballShows, (std::vector<bool>{true, false, false}));
    // Play ended already: a later end of a call leaves it alone.
    stage.call->onCallActiveChanged(false);
    EXPECT_EQ(stage.playEnds, 1);
}

TEST(FloatPageCall, PlayStartsTheCallOnlyWithAPageWhoseCallIsOff)
{
    const std::string started = "auto call mode enabled, starting voice call automatically";
    const struct {
        const char* what;
        bool bound;
        bool pageActive;
        bool hasInput;
        std::vector<bool> switches;
        std::string line;
        // The number of log lines expected to contain the text. In the case with 0 the text is the
        // shared beginning of both auto call lines, so it rules out the start as well as the skip.
        int lines;
    } cases[] = {
        {"call off", true, false, true, {true}, started, 1},
        {"call on already", true, true, true, {}, "auto call mode enabled", 0},
        {"no input",
         true,
         false,
         false,
         {},
         "requestCallActive: m_boundChatInput 为空，已忽略 active=1",
         1},
        {"no page",
         false,
         false,
         true,
         {},
         "auto call mode enabled but ChatMainPage unavailable, skipping auto voice call",
         1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Stage stage;
        stage.pageActive = each.pageActive;
        stage.hasInput = each.hasInput;
        // The stage binds its page when it is built, so the case without a page has to replace
        // that binding with an empty one.
        if (!each.bound)
            stage.call->bind(nullptr, {});
        // Captured only from here, so that lines from building and binding the stage do not count.
        testing_support::LogCapture log;
        stage.call->startForPlay();
        EXPECT_EQ(stage.switches, each.switches);
        EXPECT_EQ(log.count(each.line), each.lines);
    }
}

TEST(FloatPageCall, ThePagesCallFollowsTheBallWhileBothAreThere)
{
    const struct {
        const char* what;
        bool ballBuilt;
        bool pageGone;
        bool hasInput;
        std::vector<bool> switches;
        int warnings;
    } cases[] = {
        {"both there", true, false, true, {true}, 0},
        {"no ball yet", false, false, true, {}, 0},
        {"page destroyed", true, true, true, {}, 0},
        {"no input", true, false, false, {}, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Stage stage;
        stage.ballBuilt = each.ballBuilt;
        stage.hasInput = each.hasInput;
        // The ball is in a call in each case, so an empty switches list comes from the missing
        // ball, page or input and not from a ball at rest.
        stage.ballCallActive = true;
        if (each.pageGone)
            stage.page.reset();
        testing_support::LogCapture log;
        stage.call->followBall();
        EXPECT_EQ(stage.switches, each.switches);
        // The binding is lost only with the page itself; a missing ball or input leaves it in
        // place.
        EXPECT_EQ(stage.call->bound(), !each.pageGone);
        EXPECT_EQ(log.count("requestCallActive: m_boundChatInput 为空，已忽略 active=1"),
                  each.warnings);
        // The same warning is counted with its tag and without: equal counts show that no copy of
        // it was written untagged.
        EXPECT_EQ(
            log.count("[ChatMainPage] requestCallActive: m_boundChatInput 为空，已忽略 active=1"),
            each.warnings);
    }
}

}
