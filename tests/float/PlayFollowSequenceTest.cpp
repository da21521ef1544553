/*
 * Checks the exact order in which a start, a stop and a toggle of play produce log lines, notices
 * and effects on the float window. Each callback and signal goes through note(), which first takes
 * in the log lines written since the last look and then adds its own word, so log and effects
 * merge into the single list seen. A case acts on the entry or the session, then compares taken(),
 * which empties the list for the next step. Starts that are granted finish later, so those cases
 * wait for currentGameId before they read the second half.
 */
#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/FakeGame.h"
#include "support/game/OwnGameImages.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "core/config/UserConfig.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatPlayEntry.h"
#include "float/FloatWindowCoordinator.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayFollow.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "proto/e_common.pb.h"

#include <gtest/gtest.h>

#include <QObject>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using lumiaro::FloatPlayEntry;
using lumiaro::PlayOrigin;

using test::ownGameImage;
using test::windowlessGame;

/// Game 4 with one process, signed in, and a float window whose every effect, the owner's notices
/// and launch ends, and the play follow's log lines are written down in the one order they came.
class PlayFollowSequence : public test::SignedIn {
protected:
    // The known game list holds a single game, whose process name is the image that a case's
    // FakeGame runs under. The scan therefore finds game 4 exactly while such a process is alive.
    PlayFollowSequence()
    {
        // The cases begin with the switch on, which gives the "switchOn" reasons; a case that
        // needs it off sets it itself.
        UserConfig::setFloatWindowVisible(true);
        nexo::qz::common::GameInfo game;
        game.set_game_id(nexo::qz::common::GameID(4));
        game.set_game_name("星弧战域");
        game.set_operate_data(R"({"process_names": [")" + ownGameImage("aster").toStdString()
                              + "\"]}");
        games.updateCache({game});
        QObject::connect(&session, &lumiaro::PlaySession::noticeRequested, &session,
                         [this](const lumiaro::PlayNotice& notice) {
                             note("notice " + notice.text.toStdString());
                         });
        QObject::connect(&play, &lumiaro::buddy::BuddyPlayStatus::playLaunchStateChanged, &play,
                         [this](bool launching) {
                             // Only the end of a launch is written down; the signal with true
                             // passes without a trace.
                             if (!launching)
                                 note("launch ended");
                         });
    }
    // The members are still alive while this body runs, so effects of stopping play can still be
    // noted. The game list is emptied because it is set through a free function and would
    // otherwise stay for the next test.
    ~PlayFollowSequence() override
    {
        play.StopPlaying();
        session.setAudioOutput({});
        lumiaro::game::SetGameList({});
    }

    /// What came since the last look: the play follow's lines first, then `effect`.
    void note(const std::string& effect = {})
    {
        const std::vector<std::string> lines = log.lines();
        // linesSeen is a cursor into the whole log: each line is looked at once, whether or not it
        // is kept, and a later call goes on behind it.
        for (; linesSeen < lines.size(); ++linesSeen) {
            const std::string& line = lines[linesSeen];
            for (const char* tag : {"[FloatWindowCoordinator]", "[FloatReport]", "[PlayFlow]"}) {
                const std::size_t at = line.find(tag);
                if (at == std::string::npos)
                    continue;
                // The extra one skips the space after the tag, so "[PlayFlow] game=4
                // phase=detected" becomes "game=4 phase=detected". A line must therefore go on
                // past its tag.
                const std::string text = line.substr(at + std::strlen(tag) + 1);
                // The record writes its own steps under the play tag too.
                if (std::strcmp(tag, "[PlayFlow]") != 0 || text.find("phase=detected") != text.npos
                    || text.starts_with("coordinator_rejected"))
                    seen.push_back("log " + text);
                // One line is recorded at most once, under the first tag that matches.
                break;
            }
        }
        // Without an effect the call only takes in pending log lines.
        if (!effect.empty())
            seen.push_back(effect);
    }
    std::vector<std::string> taken()
    {
        // Lines written after the last effect are still waiting in the log and would otherwise
        // show up in the next step's list.
        note();
        return std::exchange(seen, {});
    }

    // As each callback goes through note(), a log line written before it lands ahead of it in the
    // list. The order of the callbacks must follow the members of Ball.
    FloatPlayEntry::Ball links()
    {
        return {[this] { return ballBuildable; },
                [this](bool running) { note(running ? "running" : "not running"); },
                [this](bool, const QString& reason) { note("show " + reason.toStdString()); },
                [this](bool visible) { note(visible ? "announce on" : "announce off"); },
                [this] { note("host"); },
                [this] { return callActive; },
                [this] { note("start call"); },
                [this] {
                    note("end call");
                    // Cleared before the nested endPlay, which would otherwise find the call still
                    // on.
                    callActive = false;
                    entry.endPlay();
                },
                [this](const QString& hint) { note("hint " + hint.toStdString()); },
                [this](const char* cue) { note(std::string("cue ") + cue); },
                [this](bool playing) { note(playing ? "click playing" : "click idle"); },
                [this](const QString& game) { note("game end " + game.toStdString()); },
                [this](const QString& reason) { note("upload logs " + reason.toStdString()); },
                [this](const QString&) { return stillRunning; }};
    }

    // Puts a game into play past the entry, which is told nothing and so keeps an empty
    // currentGameId. What this wrote is thrown away.
    void playing(const char* gameId)
    {
        play.beginSession(QString::fromLatin1(gameId));
        play.SetPlaying(true);
        taken();
    }

    // Declared first, so that it captures from before the session exists and is destroyed after
    // everything that may still write.
    testing_support::LogCapture log;
    std::size_t linesSeen = 0;
    std::vector<std::string> seen;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    lumiaro::FloatFullscreenWatch watch{
        play, {[] { return true; }, [] {}, [] {}, [] { return false; }, [] {}}};
    bool ballBuildable = true;
    bool callActive = false;
    bool stillRunning = false;
    // Comes last, since its callbacks use the members above it and it refers to the session and
    // the watch.
    FloatPlayEntry entry{session, watch, links()};
};

using Seq = std::vector<std::string>;

/// What the toggle's start writes and shows when no known game runs.
Seq hintedWithNoGameRunning()
{
    // One game is configured and none of its processes runs, hence running=0 and an empty hit. The
    // ball's "click idle" is left out, because a toggle by hotkey does not count a click; cases
    // with a click put it in front.
    return {"log DetectRunningGameIdRealtime: 开始实时扫描, 网络配置游戏数=1",
            "log   -> game_id=4, processNames=[" + ownGameImage("aster").toStdString()
                + "], loginLauncher=[], running=0, hit=",
            "log DetectRunningGameIdRealtime: 全表实时扫描无命中",
            "log 悬浮球点击启动陪玩: 实时扫描结果 game_id=[], last_running_game_id_=[], "
            "current_game_id_=[], IsPlaying=0",
            "launch ended",
            "hint 请先启动游戏哦",
            "log 悬浮球点击启动陪玩: 游戏未运行, 提示用户"};
}

TEST_F(PlayFollowSequence, AStartFromTheBallPlaysTheCueStartsPlayAndShowsTheBallOnceItIsGranted)
{
    // Neither probing nor missing an output, so the start is passed on at once and not held or
    // refused.
    session.setAudioOutput({[] { return false; }, [] { return false; }});
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInFromFloat);
    // By the time the call returns only the watch, the cue and the request have happened. The ball
    // and the call must not move before play is granted.
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector",
                            "cue game_begin", "log game=4 phase=detected method=2"}));
    // The entry takes the game id only once the start is granted, so a filled id marks the point
    // at which the second half can be read.
    ASSERT_TRUE(test::waitUntil([&] { return !entry.currentGameId().isEmpty(); }));
    // The 2 in the show reason is the method the start was made with, the same as in method=2
    // above.
    EXPECT_EQ(taken(), (Seq{"start call", "running", "show gameStart-2", "announce on",
                            "log 游戏进程启动(4) → 进入陪玩模式, 展示悬浮窗, 保持主窗口可见"}));
    EXPECT_TRUE(play.playing());

    // Told again of the game it plays, the float window does nothing more.
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInDetected);
    // The repeated start brings no watch line and no cue: it is turned away before the first step
    // of a start.
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted 重复调用被跳过: game_id=4, method=3 "
                            "(该游戏已在陪玩)"}));

    // The game's last process ends: play ends and the ball shows as the switch says.
    aster.end();
    // stillRunning is false, so this counts as the last process. The game's end is reported and
    // the watch stopped before the ball is told that play is over.
    entry.onGameProcessStopped(QStringLiteral("4"));
    EXPECT_EQ(taken(), (Seq{"game end 4", "log OnGameProcessStopped: stop FullscreenWindowDetector",
                            "not running", "show gameStopped-switchOn", "announce on",
                            "log 游戏进程退出 → 退出陪玩模式, floatSwitch=ON"}));
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(session.origin(), PlayOrigin::GameStopped);
}

// The session ends play before it tells the float window of the game's end, and so it does when
// the screen share is taken back while the game runs on: the game played still leaves play there,
// and with the switch off the ball goes and the host comes back.
TEST_F(PlayFollowSequence, PlayTheSessionEndedFirstStillLeavesTheBallAsTheSwitchSays)
{
    session.setAudioOutput({[] { return false; }, [] { return false; }});
    // Here the entry hears of the stop from the session's signal, by which time play is already
    // off. It must still run its leaving steps although the status no longer says that a game is
    // played.
    QObject::connect(&session, &lumiaro::PlaySession::processStopped, &entry,
                     &FloatPlayEntry::onGameProcessStopped);
    UserConfig::setFloatWindowVisible(false);
    // The part common to both rows. With the switch off the host is brought back before the
    // announcement is turned off.
    const Seq leaves{"not running", "show gameStopped-switchOff", "host", "announce off",
                     "log 游戏进程退出 → 退出陪玩模式, floatSwitch=OFF"};
    const struct {
        const char* what;
        bool gameEnds;
        PlayOrigin endedBy;
        Seq seen;
    } cases[] = {
        {"the game's last process ends",
         true,
         PlayOrigin::GameStopped,
         {"game end 4", "log OnGameProcessStopped: stop FullscreenWindowDetector"}},
        {"the screen share is taken back", false, PlayOrigin::Permission, {}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // A new process for each round: the first row ends its own, and the second needs one that
        // is still running.
        auto aster = std::make_unique<test::FakeGame>(windowlessGame(ownGameImage("aster")));
        entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInDetected);
        ASSERT_TRUE(test::waitUntil([&] { return !entry.currentGameId().isEmpty(); }));
        taken();
        if (each.gameEnds) {
            aster->end();
            // The stop goes to the session and not to the entry, so the order under test, play off
            // first and float window second, is the session's own.
            session.onGameStopped(QStringLiteral("4"));
        } else {
            // The process really does run on in this row. An entry that went by running processes
            // alone would skip the exit, as it does for a game with several processes.
            stillRunning = true;
            session.onScreenPermissionChanged(false);
        }
        // Only the real end of the game reports "game end" and stops the watch; with the share
        // taken back the list is just the leaving steps.
        Seq expected = each.seen;
        expected.insert(expected.end(), leaves.begin(), leaves.end());
        EXPECT_EQ(taken(), expected);
        EXPECT_FALSE(play.playing());
        EXPECT_TRUE(entry.currentGameId().isEmpty());
        // The origin tells the two ends apart, though the float window leaves play in the same
        // way.
        EXPECT_EQ(session.origin(), each.endedBy);
        stillRunning = false;
    }
}

TEST_F(PlayFollowSequence, AStartAnsweredWhileAnotherGamePlaysIsSkippedAndShowsNothing)
{
    session.setAudioOutput({[] { return false; }, [] { return false; }});
    // Game 31 is in play when game 4 asks to start, so the answer for 4 finds a different game
    // being played.
    playing("31");
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInDetected);
    // The watch and the request come before the comparison, so both leave a line; after the skip
    // there is no call, no show and no announcement.
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector",
                            "log game=4 phase=detected method=3",
                            "log gameIn 跳过: 真实陪玩游戏已变更 (当前陪玩=31, 请求=4)"}));
    // The skipped game must not be taken as current, or its later stop would be handled as the end
    // of play.
    EXPECT_TRUE(entry.currentGameId().isEmpty());
}

TEST_F(PlayFollowSequence, AStartWhileTheOutputIsProbedIsHeldOrRefusedWithoutAPage)
{
    bool pageThere = true;
    lumiaro::PlaySession::Hooks hooks;
    // Asked when a start meets a running probe. It reads pageThere at that moment, so the case can
    // take the page away later without setting the hooks again.
    hooks.canHoldStart = [&] { return pageThere; };
    session.setHooks(hooks);
    session.setAudioOutput({[] { return true; }, [] { return false; }});
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInFromFloat);
    // Held: nothing but the watch until the probe answers.
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector"}));
    // An empty list alone would also fit a start that was dropped; this shows that it is waiting.
    EXPECT_TRUE(session.holdsContinuation());
    // Ends the wait, so that the next start is judged afresh, and the stop below lets the watch be
    // started again. What the two wrote is discarded.
    session.endAudioWait(true, QStringLiteral("test_end"), false);
    watch.stop();
    taken();

    pageThere = false;
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInFromFloat);
    // Without a page there is nothing to hold the start for, so it is refused: the reason is
    // logged, the launch ended and the user told to try again.
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector",
                            "log coordinator_rejected game=4 reason=no_chat_page", "launch ended",
                            "notice 陪玩准备中，请稍后重试"}));
    EXPECT_FALSE(play.playing());

    // Without a ball the start goes no further than the watch.
    watch.stop();
    taken();
    // Probe and page are still as in the refusal above, yet neither rejection nor notice appears.
    // The check for a ball thus comes before the one for audio.
    ballBuildable = false;
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInFromFloat);
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector"}));
}

TEST_F(PlayFollowSequence, AStartWithNoOutputIsRefusedWithTheNoticeOnThePage)
{
    session.setAudioOutput({[] { return false; }, [] { return true; }});
    // A missing output is final and not a matter of waiting, so it has its own reason and notice
    // text. The rejection is logged first, then the launch ends, and the notice comes last.
    entry.onGameProcessStarted(QStringLiteral("4"), lumiaro::kGameInFromFloat);
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStarted: start FullscreenWindowDetector",
                            "log coordinator_rejected game=4 method=2 reason=no_output",
                            "launch ended", "notice 陪玩准备失败，请检查系统设置后重试"}));
}

TEST_F(PlayFollowSequence, TheStopOfAnotherGameOrOfOneOfSeveralProcessesLeavesPlay)
{
    playing("4");
    watch.start();
    // Another process of game 4 is said to be alive, so its stop is skipped without a "game end"
    // report.
    stillRunning = true;
    entry.onGameProcessStopped(QStringLiteral("4"));
    EXPECT_EQ(taken(), (Seq{"log OnGameProcessStopped 跳过退出陪玩: 游戏=4 仍有已配置进程在运行"}));
    stillRunning = false;
    // Now the ids decide: 34 is not the game being played, so its end is reported but play stays
    // with 4.
    entry.onGameProcessStopped(QStringLiteral("34"));
    EXPECT_EQ(taken(), (Seq{"game end 34",
                            "log OnGameProcessStopped 跳过退出陪玩: 退出游戏=34, 当前陪玩游戏=4"}));
    EXPECT_TRUE(play.playing());
}

TEST_F(PlayFollowSequence, TheToggleStartsTheRunningGameOrHintsAndEndsPlayWhenOn)
{
    session.setAudioOutput({[] { return false; }, [] { return false; }});
    // The click is counted first, as idle because play is off. The scan that follows finds no
    // process and leads to the hint.
    entry.onToggleClicked();
    EXPECT_EQ(taken(),
              (Seq{"click idle", "log DetectRunningGameIdRealtime: 开始实时扫描, 网络配置游戏数=1",
                   "log   -> game_id=4, processNames=[" + ownGameImage("aster").toStdString()
                       + "], loginLauncher=[], running=0, hit=",
                   "log DetectRunningGameIdRealtime: 全表实时扫描无命中",
                   "log 悬浮球点击启动陪玩: 实时扫描结果 game_id=[], last_running_game_id_=[], "
                   "current_game_id_=[], IsPlaying=0",
                   "launch ended", "hint 请先启动游戏哦",
                   "log 悬浮球点击启动陪玩: 游戏未运行, 提示用户"}));

    // From here the same scan answers running=1 and names the image as its hit.
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    entry.toggle(PlayOrigin::Hotkey);
    const std::string name = ownGameImage("aster").toStdString();
    // No click is counted for the hotkey. The scan's id is handed to the same start as a detected
    // game, with method 2, and the closing line is written once that start has returned, before
    // play is granted.
    EXPECT_EQ(taken(),
              (Seq{"log DetectRunningGameIdRealtime: 开始实时扫描, 网络配置游戏数=1",
                   "log   -> game_id=4, processNames=[" + name
                       + "], loginLauncher=[], running=1, hit=" + name,
                   "log 悬浮球点击启动陪玩: 实时扫描结果 game_id=[4], last_running_game_id_=[], "
                   "current_game_id_=[], IsPlaying=0",
                   "log OnGameProcessStarted: start FullscreenWindowDetector", "cue game_begin",
                   "log game=4 phase=detected method=2", "log 悬浮球手动请求开启陪玩"}));
    ASSERT_TRUE(test::waitUntil([&] { return !entry.currentGameId().isEmpty(); }));
    taken();
    // Read after the grant, so the asynchronous part of the start must have left the hotkey's
    // origin in place.
    EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);

    callActive = true;
    entry.toggle(PlayOrigin::Hotkey);
    // The call's end runs endPlay again from within, but the list has one "not running" and one
    // show. The line on the call's end follows the callback and precedes the ball's change.
    EXPECT_EQ(taken(), (Seq{"cue game_end", "end call",
                            "log 手动结束陪玩: 通话模式结束, 已同步 ChatMainPage", "not running",
                            "show endPlay-switchOn", "announce on", "log 悬浮球结束陪玩"}));
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);
}

TEST_F(PlayFollowSequence, TheOwnersToggleCountsOnlyTheBallsClickAndWaitsForABall)
{
    ballBuildable = false;
    // Without a ball neither origin has any effect: no click is counted, no scan runs and no hint
    // is shown.
    session.togglePlay(PlayOrigin::Ball);
    session.togglePlay(PlayOrigin::Hotkey);
    EXPECT_EQ(taken(), Seq{});

    ballBuildable = true;
    const Seq hinted = hintedWithNoGameRunning();
    // The toggle comes in through the session here and must leave the same lines as one made on
    // the entry itself.
    session.togglePlay(PlayOrigin::Hotkey);
    EXPECT_EQ(taken(), hinted);
    EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);

    // The games card's toggle is the ball's: its click is counted.
    session.togglePlay(PlayOrigin::Ball);
    Seq counted{"click idle"};
    // The only difference between the two origins is the click at the front.
    counted.insert(counted.end(), hinted.begin(), hinted.end());
    EXPECT_EQ(taken(), counted);
    EXPECT_EQ(session.origin(), PlayOrigin::Ball);
}

// The toggle's start and its scan for a running game go by the float window's entry while its
// context lives, with the same lines in the same order as without it.
TEST_F(PlayFollowSequence, TheTogglesStartAndItsScanGoByTheFloatWindowsEntryWhileItsContextLives)
{
    auto context = std::make_unique<QObject>();
    // The first callback takes over the toggle's start and the second the scan. Both note their
    // turn and then hand back to the session, so the usual lines still follow.
    session.setFloatEntry(context.get(), {[this] {
                                              note("float entry start");
                                              session.follow().startPlay();
                                          },
                                          [this] {
                                              note("float entry scan");
                                              return session.detectRunningGameId();
                                          }});
    const Seq hinted = hintedWithNoGameRunning();
    session.togglePlay(PlayOrigin::Hotkey);
    // Both notes stand ahead of the scan's first log line: the start is handed over first, and it
    // asks for the scan before anything is written.
    Seq handedOff{"float entry start", "float entry scan"};
    handedOff.insert(handedOff.end(), hinted.begin(), hinted.end());
    EXPECT_EQ(taken(), handedOff);
    EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);

    // With the context gone the callbacks must not be used any more. The toggle falls back to the
    // session's own path, and the list loses just the two notes.
    context.reset();
    session.togglePlay(PlayOrigin::Hotkey);
    EXPECT_EQ(taken(), hinted);
}

}
