/*
 * Runs FloatPlayEntry over a real play session and a ball whose callbacks append a word to asked,
 * so that one list shows which effects were requested and in what order. Each case puts play, the
 * float window switch and the callbacks' answers into a state, calls one entry point and compares
 * the list with the state left in the session and the full-screen watch. Cases that loop over a
 * table share one fixture, so they clear asked and stop the watch between rounds where the next
 * round depends on it.
 */
#include "core/config/UserConfig.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatPlayEntry.h"
#include "float/FloatWindowCoordinator.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <string>
#include <vector>

namespace {

using lumiaro::FloatPlayEntry;
using lumiaro::PlayOrigin;

/// A play session of the case's own and a ball, a call and reports that write down what they are
/// asked, in order.
class PlayEntry : public testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name serves as the user id, which keeps the switch that one case sets
        // apart from the settings of the others.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override
    {
        // Play is stopped while the members are still alive and the case's user id is still set.
        play.StopPlaying();
        UserConfig::setUserId({});
    }

    // The callbacks are matched to the ball's members by position, so their order here must follow
    // the declaration of Ball. The show callback records just its reason and drops its flag.
    FloatPlayEntry::Ball links()
    {
        return {[this] { return true; },
                [this](bool running) { asked.push_back(running ? "running" : "not running"); },
                [this](bool, const QString& reason) { asked.push_back(reason.toStdString()); },
                [this](bool visible) { asked.push_back(visible ? "announce on" : "announce off"); },
                [this] { asked.push_back("host"); },
                [this] { return callActive; },
                [this] { asked.push_back("start call"); },
                [this] {
                    // The flag is cleared before the nested endPlay, so that the inner run finds
                    // no call left to end.
                    asked.push_back("end call");
                    // The call's end ends play again, as the page's call does.
                    callActive = false;
                    entry.endPlay();
                },
                [this](const QString& hint) { asked.push_back("hint " + hint.toStdString()); },
                [this](const char* cue) { asked.push_back(std::string("cue ") + cue); },
                [this](bool playing) { asked.push_back(playing ? "click playing" : "click idle"); },
                [this](const QString& game) { asked.push_back("end " + game.toStdString()); },
                [this](const QString&) { asked.push_back("upload logs"); },
                [this](const QString&) { return stillRunning; }};
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    // The watch's own callbacks do nothing here; the cases look only at whether its detector is
    // running.
    lumiaro::FloatFullscreenWatch watch{
        play, {[] { return true; }, [] {}, [] {}, [] { return false; }, [] {}}};
    bool callActive = false;
    bool stillRunning = false;
    std::vector<std::string> asked;
    // Declared last because it is built from the session, the watch and links(), and is therefore
    // destroyed before them.
    FloatPlayEntry entry{session, watch, links()};
};

TEST_F(PlayEntry, TheToggleWithoutARunningGameTellsTheUserAndEndsTheLaunch)
{
    QSignalSpy launch(&play, &lumiaro::buddy::BuddyPlayStatus::playLaunchStateChanged);
    // Nothing has put a game into games, so the scan finds none. The click is still reported, as
    // idle, before the hint.
    entry.onToggleClicked();
    EXPECT_EQ(asked, (std::vector<std::string>{"click idle", "hint 请先启动游戏哦"}));
    ASSERT_EQ(launch.count(), 1);
    // The signal's first argument is false: the launch is told as ended, so whoever showed it as
    // pending can stop.
    EXPECT_FALSE(launch.at(0).at(0).toBool());
    EXPECT_FALSE(play.playing());
}

TEST_F(PlayEntry, EndingPlayEndsTheCallOnceAndLeavesTheBallAsTheSwitchSays)
{
    const struct {
        const char* what;
        bool call;
        bool switchOn;
        // With a call, "end call" runs endPlay a second time inside the first, yet "not running"
        // and the show reason appear once. Logs are uploaded only in the row without a call, and
        // the host is brought back only with the switch off.
        std::vector<std::string> asked;
    } cases[] = {
        {"in a call, switch on",
         true,
         true,
         {"cue game_end", "end call", "not running", "endPlay-switchOn", "announce on"}},
        {"no call, switch off",
         false,
         false,
         {"cue game_end", "upload logs", "not running", "endPlay-switchOff", "host",
          "announce off"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        UserConfig::setFloatWindowVisible(each.switchOn);
        play.beginSession(QStringLiteral("31"));
        play.SetPlaying(true);
        callActive = each.call;
        // Cleared after play is set up, so that the list holds the toggle's effects alone.
        asked.clear();
        testing_support::LogCapture log;
        // toggle leaves no "click" entry, unlike onToggleClicked, and the origin passed in is what
        // the session reports afterwards.
        entry.toggle(PlayOrigin::Hotkey);
        EXPECT_EQ(asked, each.asked);
        EXPECT_FALSE(play.playing());
        EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);
        EXPECT_EQ(log.count("悬浮球结束陪玩"), 1);
    }
}

TEST_F(PlayEntry, OnlyTheEndOfThePlayedGamesLastProcessEndsPlay)
{
    const struct {
        const char* what;
        const char* stopped;
        bool stillRunning;
        bool playing;
        bool watching;
        // Another game's end is reported but leaves play on. While a process of the played game
        // remains, not even that game's end is reported.
        std::vector<std::string> asked;
    } cases[] = {
        {"another game", "34", false, true, true, {"end 34"}},
        {"a process still runs", "33", true, true, true, {}},
        {"the played game",
         "33",
         false,
         false,
         false,
         {"end 33", "not running", "gameStopped-switchOn", "announce on"}},
    };
    UserConfig::setFloatWindowVisible(true);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The first two rounds leave play on, so each round begins its session anew and does not
        // count on the state before it.
        play.beginSession(QStringLiteral("33"));
        play.SetPlaying(true);
        watch.start();
        stillRunning = each.stillRunning;
        asked.clear();
        entry.onGameProcessStopped(QString::fromLatin1(each.stopped));
        EXPECT_EQ(asked, each.asked);
        EXPECT_EQ(play.playing(), each.playing);
        // The detector has to go on running as long as play does, and stops with it in the last
        // row.
        EXPECT_EQ(watch.detector()->running(), each.watching);
        if (!each.playing) {
            EXPECT_EQ(session.origin(), PlayOrigin::GameStopped);
        }
        // Stopped by hand, so that the next round's running detector comes from its own start.
        watch.stop();
    }
}

TEST_F(PlayEntry, AStartTheAudioOutputRefusesStartsNothingAndSaysWhy)
{
    const struct {
        const char* what;
        bool probing;
        bool missing;
        std::string line;
    } cases[] = {
        {"still probed, no page to wait", true, false,
         "coordinator_rejected game=50 reason=no_chat_page"},
        {"no output", false, true, "coordinator_rejected game=50 method=2 reason=no_output"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // The first callback answers whether the output is still being probed, the second whether
        // there is none. No hook for holding a start is set, so a start during the probe is
        // refused at once.
        session.setAudioOutput(
            {[&each] { return each.probing; }, [&each] { return each.missing; }});
        asked.clear();
        testing_support::LogCapture log;
        entry.onGameProcessStarted(QStringLiteral("50"), lumiaro::kGameInFromFloat);
        EXPECT_EQ(log.count(each.line), 1);
        // The refusal comes before the start is passed on, so the line for a detected game must be
        // missing.
        EXPECT_EQ(log.count("phase=detected"), 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(play.playing());
        EXPECT_TRUE(entry.currentGameId().isEmpty());
        // The game runs, so its full-screen state is watched though play did not start.
        EXPECT_TRUE(watch.detector()->running());
        watch.stop();
    }
    // The callbacks hold a reference to the loop's row, so they are replaced before the session is
    // used any further.
    session.setAudioOutput({});
}

TEST_F(PlayEntry, AStartOfTheGameBeingPlayedIsSkipped)
{
    play.beginSession(QStringLiteral("40"));
    play.SetPlaying(true);
    testing_support::LogCapture log;
    // Play was set directly on the status and not by this entry, and the duplicate is still
    // recognised: the id is compared with the game being played.
    entry.onGameProcessStarted(QStringLiteral("40"), lumiaro::kGameInDetected);
    EXPECT_EQ(log.count("OnGameProcessStarted 重复调用被跳过: game_id=40, method=3"), 1);
    // The skip comes before the watch is started, unlike a refused start, which leaves the
    // detector running.
    EXPECT_FALSE(watch.detector()->running());
    EXPECT_TRUE(asked.empty());
}

}
