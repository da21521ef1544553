/*
 * Checks how a start of play is held until the audio device probe has answered, and what is
 * reported on the way. A fake session supplies the conditions, keeps the callbacks it is given and
 * logs each message, so a case plays the probe and the finished start by calling those callbacks
 * itself. An automatic start goes on through the session, while one held for the ball goes on
 * through its own callback. The order of the messages is part of what is checked.
 */
#include "game/AutoPlayStart.h"

#include "support/LogCapture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace lumiaro;
using namespace std::chrono_literals;

/// A session that answers as the case sets it and writes down what it is told, in order.
class FakeSession final : public AutoPlayStart::Session {
public:
    // The defaults describe a start that is wanted and allowed but has to wait for a probe still
    // running.
    bool wantsStart = true;
    AutoPlayStart::Route routed = AutoPlayStart::Route::Wait;
    bool probe = true;
    bool missing = false;
    bool allowed = true;
    bool isPlaying = false;
    /// The game that plays while `isPlaying`.
    QString playingGame = QStringLiteral("7");
    // Holds the notifications and the commands in one list, so their order relative to each other
    // can be compared. The queries leave no entry.
    std::vector<std::string> told;
    // The callbacks are only kept here. Nothing goes on until a case calls one, which lets it look
    // at the state in between.
    std::function<void()> answered;
    std::function<void()> timedOut;
    std::function<void(bool)> startDone;
    // Keeps this value when no start is made, which is what the refused case of the last table
    // expects to find.
    PlayOrigin startOrigin = PlayOrigin::DetectedByPage;

    // Turns a request down while an earlier start still waits for its answer.
    bool wanted(bool launchRequested) const override { return wantsStart && !launchRequested; }
    AutoPlayStart::Route route(const QString&) const override { return routed; }
    bool probing() const override { return probe; }
    bool outputMissing() const override { return missing; }
    bool mayStart(const QString&) const override { return allowed; }
    bool mayResume(const QString&, bool) const override { return allowed; }
    bool pageWindowVisible() const override { return true; }
    bool playing() const override { return isPlaying; }
    // Empty unless something plays, so a game name left in `playingGame` cannot pass for a running
    // one.
    QString playingGameId() const override { return isPlaying ? playingGame : QString(); }
    void waitForProbe(std::function<void()> onAnswer, std::function<void()> onTimeout) override
    {
        told.push_back("probe wait");
        answered = std::move(onAnswer);
        timedOut = std::move(onTimeout);
    }
    void endProbeWait() override
    {
        // Dropping both callbacks means that neither a late answer nor a late timeout can reach a
        // wait that is over.
        answered = {};
        timedOut = {};
    }
    void waitChanged(const QString& gameId, bool waiting) override
    {
        told.push_back((waiting ? "wait " : "wait over ") + gameId.toStdString());
    }
    void loadingChanged(bool active) override { told.push_back(active ? "loading" : "loaded"); }
    void showOnPageWindow(const QString& text) override
    {
        told.push_back("notice " + text.toStdString());
    }
    void start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done) override
    {
        told.push_back("start " + gameId.toStdString());
        startOrigin = origin;
        startDone = std::move(done);
    }
    void pageStarted(const QString& gameId, GameInMethod method) override
    {
        told.push_back("page started " + gameId.toStdString() + " method "
                       + std::to_string(int(method)));
    }

    /// The probe answers, as the device watcher would.
    void answer()
    {
        // Cleared before the callback runs, because the start may ask again whether the probe is
        // still going.
        probe = false;
        if (answered)
            answered();
    }
};

class AutoStart : public ::testing::Test {
protected:
    // Declared before `autoStart`, which is constructed with it, and so destroyed after it.
    FakeSession session;
    AutoPlayStart autoStart{session};
};

TEST_F(AutoStart, WaitsForTheProbeWithItsLoadingAndStartsBeforeTheWaitIsToldOver)
{
    // The request gives the first three messages: the wait, its loading and the wait for the
    // probe. No start is among them yet.
    autoStart.request(QStringLiteral("7"), true);
    EXPECT_TRUE(autoStart.waitingForAudio());
    EXPECT_TRUE(autoStart.loadingActive());
    // The start is sent before the wait is told over, so a listener sees no moment in which
    // neither a wait nor a start is under way.
    session.answer();
    EXPECT_FALSE(autoStart.waitingForAudio());
    EXPECT_TRUE(autoStart.launchRequested());
    ASSERT_TRUE(session.startDone);
    // Play begins: the loading for the game ends with it.
    session.isPlaying = true;
    session.startDone(true);
    EXPECT_FALSE(autoStart.launchRequested());
    EXPECT_FALSE(autoStart.loadingActive());
    const std::vector<std::string> expected = {"wait 7",  "loading",     "probe wait",
                                               "start 7", "wait over 7", "page started 7 method 3",
                                               "loaded"};
    EXPECT_EQ(session.told, expected);
    EXPECT_EQ(session.startOrigin, PlayOrigin::DetectedByPage);
}

// The messages have a fixed order that differs by cause: without an output the notice comes before
// the end of the wait, after a timeout it comes behind it. In each case the loading ends first,
// the refusal is called exactly once and one line is logged.
TEST_F(AutoStart, AProbeThatForbidsTheStartEndsTheLoadingAndRefusesTheHeldStart)
{
    const std::string noOutput = "notice 开启陪玩失败：未发现可用音频输出设备，请稍后再试";
    const std::string timeout = "notice 开启陪玩失败，请稍后再试";
    const struct {
        const char* name;
        bool allowed;
        bool missing;
        bool timesOut;
        std::vector<std::string> after;
        const char* line;
    } cases[] = {
        {"not allowed",
         false,
         false,
         false,
         {"loaded", "wait over 7"},
         "loading_end game=7 started=0"},
        {"no output",
         true,
         true,
         false,
         {"loaded", noOutput, "wait over 7"},
         "resume_no_output game=7 mode=manual"},
        {"time is up", true, false, true, {"loaded", "wait over 7", timeout}, "reason=timeout"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        FakeSession fake;
        AutoPlayStart start{fake};
        testing_support::LogCapture log;
        int refused = 0;
        // Answers both mayStart and mayResume in the fake, so the held start is refused whichever
        // of the two is asked.
        fake.allowed = each.allowed;
        fake.missing = each.missing;
        // A start of the ball's is held the same way as the automatic one.
        start.holdBallStart(
            QStringLiteral("7"), [] { FAIL() << "the held start went on"; }, [&] { ++refused; });
        EXPECT_TRUE(start.ballFlow());
        // Drops the messages of the hold itself, leaving those that follow the answer or the
        // timeout.
        fake.told.clear();
        if (each.timesOut)
            fake.timedOut();
        else
            fake.answer();
        EXPECT_EQ(fake.told, each.after);
        EXPECT_EQ(refused, 1);
        EXPECT_FALSE(start.waitingForAudio());
        EXPECT_FALSE(start.loadingActive());
        EXPECT_FALSE(start.ballFlow());
        EXPECT_EQ(log.count(each.line), 1);
    }
}

TEST_F(AutoStart, AHeldStartOfTheBallsGoesOnInPlaceOfTheAutomaticOneAndHoldsNoSecond)
{
    int ready = 0;
    int secondRejected = 0;
    // The refusal callback may be left empty.
    autoStart.holdBallStart(QStringLiteral("7"), [&] { ++ready; }, {});
    autoStart.holdBallStart(
        QStringLiteral("8"), [&] { FAIL() << "a second hold ran"; }, [&] { ++secondRejected; });
    // The second hold is ignored entirely. Game 7 stays pending, and neither callback for game 8
    // is called, not even the refusal, as the count of 0 below shows.
    EXPECT_EQ(autoStart.pendingGameId(), QStringLiteral("7"));
    // An automatic start while the ball's is held changes nothing.
    autoStart.request(QStringLiteral("9"), true);
    EXPECT_TRUE(autoStart.holdsContinuation());
    // The answer runs the ball's callback and makes no start through the session. Game 9,
    // requested in the meantime, does not come up again.
    session.answer();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(secondRejected, 0);
    EXPECT_FALSE(session.startDone) << "the ball starts play itself";
    EXPECT_TRUE(autoStart.loadingActive()) << "the loading lasts until play begins";
    // Ending a loading needs the matching game, so a late answer for game 8 cannot take away the
    // display for game 7.
    autoStart.endLoading(QStringLiteral("8"), false);
    EXPECT_TRUE(autoStart.loadingActive()) << "another game's answer leaves it";
    autoStart.endLoading(QStringLiteral("7"), false);
    EXPECT_FALSE(autoStart.loadingActive());
}

// Dropping the wait after the probe has answered can no longer stop the start; it takes away only
// the loading that the switch brought about.
TEST_F(AutoStart, TheSwitchGoingOffEndsTheLoadingOfAStartUnderWayButNotTheBalls)
{
    testing_support::LogCapture log;
    autoStart.request(QStringLiteral("7"), true);
    session.answer();
    ASSERT_TRUE(autoStart.launchRequested());
    ASSERT_TRUE(autoStart.loadingActive());
    session.told.clear();
    autoStart.dropWait();
    EXPECT_FALSE(autoStart.loadingActive());
    // There is no "wait over" here, as the wait already ended with the probe's answer.
    EXPECT_EQ(session.told, std::vector<std::string>{"loaded"});
    // The start under way still gets its answer, and the next one may come.
    EXPECT_TRUE(autoStart.launchRequested());
    session.isPlaying = true;
    session.startDone(true);
    EXPECT_FALSE(autoStart.launchRequested());
    // The loading was gone before play began, so the finished start has nothing left to end and
    // logs no such line.
    EXPECT_EQ(log.count("loading_end game=7"), 0);

    // The loading of a start of the ball's stays: the ball asked for it, not the switch.
    FakeSession ballSession;
    AutoPlayStart ballStart{ballSession};
    int ready = 0;
    ballStart.holdBallStart(QStringLiteral("7"), [&] { ++ready; }, {});
    ballSession.answer();
    ASSERT_EQ(ready, 1);
    ballStart.dropWait();
    EXPECT_TRUE(ballStart.loadingActive());
}

TEST_F(AutoStart, ALoadingThatPlayNeverEndsRunsOutOnItsTimer)
{
    testing_support::LogCapture log;
    // One millisecond in place of the usual time, so the case need not sit it out.
    autoStart.setLoadingTimeout(1ms);
    autoStart.request(QStringLiteral("7"), true);
    session.answer();
    ASSERT_TRUE(autoStart.loadingActive());
    // The start never gets its answer, so only the timer can end the loading. QTest::qWaitFor runs
    // the event loop, which the timer needs in order to fire.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !autoStart.loadingActive(); }));
    EXPECT_EQ(log.count("launch_loading_timeout game=7"), 1);
    EXPECT_EQ(session.told.back(), "loaded");
}

// With no probe to wait for there is neither a wait nor a loading, so the messages begin with the
// start or the notice. The origin follows from who asked: the switch gives Settings, the page
// gives DetectedByPage, and LaunchedByPage takes a launch noted for the same game. A note for game
// 8 therefore leaves a request for game 7 at method 3 instead of 1.
TEST_F(AutoStart, ReportsHowTheGameCameAndGoesOnAtOnceOrNotAtAllWithoutAProbe)
{
    using Route = AutoPlayStart::Route;
    const std::string noOutput = "notice 开启陪玩失败：未发现可用音频输出设备，请稍后再试";
    const struct {
        const char* name;
        Route route;
        bool fromPage;
        /// The game the page launched just before, if any.
        const char* launched;
        std::vector<std::string> told;
        PlayOrigin origin;
        /// How often the page's start line is written.
        int pageStarts;
        /// What plays once the start answers that it went well; empty: nothing.
        const char* plays = "7";
    } cases[] = {
        {"seen by the page",
         Route::Go,
         true,
         "",
         {"start 7", "page started 7 method 3"},
         PlayOrigin::DetectedByPage,
         1},
        {"launched by the page",
         Route::Go,
         true,
         "7",
         {"start 7", "page started 7 method 1"},
         PlayOrigin::LaunchedByPage,
         1},
        {"the page launched another game",
         Route::Go,
         true,
         "8",
         {"start 7", "page started 7 method 3"},
         PlayOrigin::DetectedByPage,
         1},
        {"by the switch", Route::Go, false, "", {"start 7"}, PlayOrigin::Settings, 0},
        // Answers that went well without starting this game are not the page's start.
        {"another game's play kept",
         Route::Go,
         true,
         "",
         {"start 7"},
         PlayOrigin::DetectedByPage,
         0,
         "8"},
        {"a start already under way",
         Route::Go,
         true,
         "",
         {"start 7"},
         PlayOrigin::DetectedByPage,
         0,
         ""},
        {"no output", Route::Refused, true, "", {noOutput}, PlayOrigin::DetectedByPage, 0},
    };
    // Each row gets its own session and start object, so a launch noted in one cannot colour the
    // next.
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        testing_support::LogCapture log;
        FakeSession fake;
        AutoPlayStart start{fake};
        fake.routed = each.route;
        fake.probe = false;
        if (*each.launched)
            start.noteLaunchIntent(QString::fromLatin1(each.launched));
        start.request(QStringLiteral("7"), each.fromPage);
        EXPECT_EQ(fake.startOrigin, each.origin);
        // Stays empty in the refused row, where no start was made that could be answered.
        if (fake.startDone) {
            // An empty name means that nothing plays. The start is still answered with true, which
            // shows that success alone does not make a page start.
            fake.isPlaying = *each.plays != '\0';
            fake.playingGame = QString::fromLatin1(each.plays);
            fake.startDone(true);
        }
        EXPECT_EQ(fake.told, each.told);
        // The text stops at the equals sign, so the count does not depend on the state of the
        // switch.
        EXPECT_EQ(log.count("[FloatWindow] 游戏启动: 7, floatSwitch="), each.pageStarts);
        EXPECT_FALSE(start.waitingForAudio());
        EXPECT_FALSE(start.launchRequested());
    }
}

}
