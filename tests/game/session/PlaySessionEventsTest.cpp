#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/FakeGame.h"
#include "support/game/OwnGameImages.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/PlayState.h"
#include "game/detect/GameListManager.h"
#include "game/detect/HostGameWatch.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "proto/e_common.pb.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace lumiaro;

using test::ownGameImage;
using test::windowlessGame;

/// Game 4 with two processes and game 5 with one, as the game list publishes them.
class GameEvents : public test::SignedIn {
protected:
    GameEvents()
    {
        const auto info = [](int id, const std::string& name, const QStringList& processes) {
            nexo::qz::common::GameInfo game;
            game.set_game_id(nexo::qz::common::GameID(id));
            game.set_game_name(name);
            std::string list;
            for (const QString& process : processes)
                list += (list.empty() ? "\"" : ", \"") + process.toStdString() + "\"";
            game.set_operate_data(R"({"process_names": [)" + list + "]}");
            return game;
        };
        list = {info(4, "星弧战域", {ownGameImage("aster"), ownGameImage("client")}),
                info(5, "影之刃零", {ownGameImage("pbz")})};
        games.updateCache(list);
    }
    ~GameEvents() override { game::SetGameList({}); }

    std::vector<nexo::qz::common::GameInfo> list;
    game::GameListManager games;
    buddy::BuddyPlayStatus play;
    test::AudioOutputStandIn audio;
    PlaySession events{play, games, audio};
    QSignalSpy state{&events, &PlaySession::gameProcessStateChanged};
    QSignalSpy started{&events, &PlaySession::processStarted};
    QSignalSpy stopped{&events, &PlaySession::processStopped};
};

}

TEST_F(GameEvents, AGameRunsWhileAnyOfItsProcessesRunsButLaunchesByItsFirst)
{
    EXPECT_FALSE(PlaySession::isGameRunning("4"));
    EXPECT_TRUE(PlaySession::canLaunchGame("4"));
    test::FakeGame second(windowlessGame(ownGameImage("client")));
    EXPECT_TRUE(PlaySession::isGameRunning("4"));
    EXPECT_TRUE(PlaySession::isGameRunning(""));
    EXPECT_TRUE(PlaySession::isGameRunning("99"));
    EXPECT_FALSE(PlaySession::isGameRunning("5"));
    EXPECT_TRUE(PlaySession::canLaunchGame("4"));
    test::FakeGame first(windowlessGame(ownGameImage("aster")));
    EXPECT_FALSE(PlaySession::canLaunchGame("4"));
    EXPECT_TRUE(PlaySession::canLaunchGame(""));
}

TEST_F(GameEvents, AStopWhileAnotherProcessOfTheGameRunsEndsNothing)
{
    test::FakeGame second(windowlessGame(ownGameImage("client")));
    play.beginSession("4");
    play.SetPlaying(true);
    events.onGameStopped("4");
    ASSERT_EQ(state.count(), 1);
    EXPECT_TRUE(state.at(0).at(1).toBool());
    EXPECT_EQ(stopped.count(), 0);
    EXPECT_TRUE(play.playing());

    second.end();
    bool cleared = false;
    events.setHooks({.clearSkillsGuideDone = [&cleared] { cleared = true; }});
    events.onGameStopped("4");
    EXPECT_FALSE(state.at(1).at(1).toBool());
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), "4");
    EXPECT_FALSE(play.playing());
    EXPECT_FALSE(cleared);
}

TEST_F(GameEvents, TheEndOfAnotherGameOnlyForwardsItsEvent)
{
    testing_support::LogCapture log;
    play.beginSession("4");
    play.SetPlaying(true);
    bool cleared = false;
    events.setHooks({.clearSkillsGuideDone = [&cleared] { cleared = true; }});
    events.onGameStopped("5");
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(play.playing());
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(log.count("游戏停止: 5 非当前陪玩游戏(4)"), 1);
}

TEST_F(GameEvents, AGrantedPermissionStartsTheFirstRunningGameInCardOrder)
{
    events.onScreenPermissionChanged(true);
    EXPECT_EQ(started.count(), 0);
    test::FakeGame pbz(windowlessGame(ownGameImage("pbz")));
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    events.onScreenPermissionChanged(true);
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), "4");
    EXPECT_EQ(started.at(0).at(1).toInt(), 3);

    bool callEnded = false;
    events.setHooks(
        {.isCallActive = [] { return true; }, .stopVoiceCall = [&callEnded] { callEnded = true; }});
    events.onScreenPermissionChanged(false);
    EXPECT_EQ(stopped.count(), 0);
    play.beginSession("5");
    play.SetPlaying(true);
    events.onScreenPermissionChanged(false);
    EXPECT_TRUE(callEnded);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), "5");
    // The game still runs, but nothing may be captured without the permission.
    EXPECT_FALSE(play.playing());
}

// A listener hears a granted permission's start and a game's end once each, in the order they came,
// and nothing once it is gone: as the float window does, which app/ connects first.
TEST_F(GameEvents, AListenerHearsEachStartAndEndOnceWhileItLives)
{
    QStringList heard;
    auto context = std::make_unique<QObject>();
    QObject::connect(&events, &PlaySession::processStarted, context.get(),
                     [&](const QString& gameId, int method) {
                         heard << QStringLiteral("start %1 %2").arg(gameId).arg(method);
                     });
    QObject::connect(
        &events, &PlaySession::processStopped, context.get(),
        [&](const QString& gameId) { heard << QStringLiteral("stop %1").arg(gameId); });
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    events.onScreenPermissionChanged(true);
    play.beginSession("4");
    play.SetPlaying(true);
    events.onScreenPermissionChanged(false);
    events.onGameStopped("5");
    EXPECT_EQ(heard, (QStringList{"start 4 3", "stop 4", "stop 5"}));

    context.reset();
    events.onScreenPermissionChanged(true);
    events.onGameStopped("5");
    EXPECT_EQ(heard.size(), 3);
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(stopped.count(), 3);
}

TEST_F(GameEvents, TheHostWatchTellsAGameByItsIdFromItsStartToItsEnd)
{
    game::HostGameWatch watch{games};
    QSignalSpy gameStarted(&watch, &game::HostGameWatch::gameProcessStarted);
    QSignalSpy gameStopped(&watch, &game::HostGameWatch::gameProcessStopped);
    auto game = std::make_unique<test::FakeGame>(windowlessGame(ownGameImage("pbz")));
    watch.start();
    ASSERT_TRUE(test::waitUntil([&] { return gameStarted.count() == 1; }));
    EXPECT_EQ(gameStarted.at(0).at(0).toString(), "5");
    EXPECT_EQ(game::HostGameWatch::gameIdOfProcess(ownGameImage("pbz").toUpper()), "5");
    EXPECT_EQ(game::HostGameWatch::gameIdOfProcess("notepad.exe"), "");
    game.reset();
    // Only the poll sees the end of a game that ran before the watch began.
    watch.monitor().updateMonitoredProcesses({ownGameImage("pbz")});
    ASSERT_TRUE(test::waitUntil([&] { return gameStopped.count() == 1; }));
    EXPECT_EQ(gameStopped.at(0).at(0).toString(), "5");
}

TEST_F(GameEvents, TheHostWatchWaitsForAListStartsOnceAndTakesOnlyAChangedOne)
{
    testing_support::LogCapture log;
    test::FakeGame game(windowlessGame(ownGameImage("pbz")));
    game::HostGameWatch watch{games};
    QSignalSpy checked(&watch, &game::HostGameWatch::runningGamesChecked);
    game::SetGameList({});
    watch.start();
    EXPECT_FALSE(watch.monitor().isMonitoring());
    EXPECT_EQ(log.count("游戏清单为空，进程监控暂不启动（等待 GetGameList 回包后补启动）"), 1);
    emit games.gameListFetchFailed(QStringLiteral("[7] busy"));
    EXPECT_EQ(log.count("游戏清单拉取失败，进程监控仍未启动: [7] busy"), 1);
    EXPECT_EQ(log.count("heavy host services started (at chat room ready)"), 1);

    games.updateCache(list);
    EXPECT_TRUE(watch.monitor().isMonitoring());
    EXPECT_EQ(log.count("Started event-driven monitoring for 3 processes, fallback interval 10s"),
              1);
    // The running game is told at once, before the monitor's first look reports it.
    ASSERT_EQ(checked.count(), 1);
    EXPECT_TRUE(checked.at(0).at(0).toBool());

    games.updateCache(list);
    watch.start();
    emit games.gameListFetchFailed(QStringLiteral("[7] busy"));
    EXPECT_EQ(log.count("Updated event-driven monitoring"), 0);
    EXPECT_EQ(checked.count(), 1);
    EXPECT_EQ(log.count("heavy host services started"), 1);
    EXPECT_EQ(log.count("游戏清单拉取失败"), 1) << "only while nothing is watched";

    games.updateCache({list[1]});
    EXPECT_EQ(log.count("Updated event-driven monitoring for 1 processes"), 1);
    ASSERT_EQ(checked.count(), 2);
    EXPECT_TRUE(checked.at(1).at(0).toBool());
}

// Signing out tears the host window down, and its watch with it; signing in again starts a fresh
// one, to which a game that ran on in between is a game seen starting.
TEST_F(GameEvents, TheHostWatchEndsWithItsWindowAndTellsAGameStillRunningAtItsNextStart)
{
    test::FakeGame game(windowlessGame(ownGameImage("pbz")));
    game::HostGameWatch watch{games};
    QSignalSpy gameStarted(&watch, &game::HostGameWatch::gameProcessStarted);
    QSignalSpy gameStopped(&watch, &game::HostGameWatch::gameProcessStopped);
    watch.start();
    ASSERT_TRUE(test::waitUntil([&] { return gameStarted.count() == 1; }));

    watch.stop();
    EXPECT_FALSE(watch.monitor().isMonitoring());
    games.updateCache(list);
    EXPECT_FALSE(watch.monitor().isMonitoring()) << "a new list starts nothing while stopped";

    watch.start();
    ASSERT_TRUE(test::waitUntil([&] { return gameStarted.count() == 2; }));
    EXPECT_EQ(gameStarted.at(1).at(0).toString(), "5");
    EXPECT_EQ(gameStopped.count(), 0);
}

// The monitor's poll reports from its own thread, so a report can still be on its way when the
// host window goes; it goes with it, and only the next start's own look tells the game again.
TEST_F(GameEvents, TheHostWatchDropsWhatAPollHadOnItsWayWhenItsWindowWent)
{
    testing_support::LogCapture log;
    game::HostGameWatch watch{games};
    QSignalSpy gameStarted(&watch, &game::HostGameWatch::gameProcessStarted);
    QSignalSpy gameStopped(&watch, &game::HostGameWatch::gameProcessStopped);
    QSignalSpy seen(&watch, &game::HostGameWatch::processStartSeen);
    const QString pbz = game::ProcessMonitor::withExeSuffix(ownGameImage("pbz"));
    const auto pollReports = [&watch, &pbz](bool started) {
        std::thread poll([&] {
            if (started)
                emit watch.monitor().processStarted(pbz);
            else
                emit watch.monitor().processStopped(pbz);
        });
        poll.join();
    };
    watch.start();
    pollReports(true);
    pollReports(false);
    watch.stop();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gameStarted.count(), 0);
    EXPECT_EQ(gameStopped.count(), 0);
    EXPECT_EQ(seen.count(), 0);
    EXPECT_EQ(log.count((pbz + " 进程启动").toStdString()), 0);

    watch.start();
    pollReports(true);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(gameStarted.count(), 1);
    EXPECT_EQ(seen.count(), 1);
    EXPECT_EQ(log.count((pbz + " 进程启动").toStdString()), 1);
    watch.stop();
}

TEST_F(GameEvents, TheHostWatchLogsEveryProcessStartEvenOfAGameNoLongerListed)
{
    game::HostGameWatch watch{games};
    QSignalSpy gameStarted(&watch, &game::HostGameWatch::gameProcessStarted);
    testing_support::LogCapture log;
    emit watch.monitor().processStarted(QStringLiteral("gone.exe"));
    EXPECT_EQ(gameStarted.count(), 0);
    EXPECT_EQ(log.count("gone.exe 进程启动"), 1);
    const QString pbz = game::ProcessMonitor::withExeSuffix(ownGameImage("pbz"));
    emit watch.monitor().processStarted(pbz);
    EXPECT_EQ(gameStarted.count(), 1);
    EXPECT_EQ(log.count((pbz + " 进程启动").toStdString()), 1);
}

TEST_F(GameEvents, ASeenGameStartsPlayAndWithItTheCallOnlyWhileAutoGameModeIsOn)
{
    // A page follows the automatic start; while the audio output is probed a start asked for
    // waits for it, which tells what was asked.
    const QObject page;
    events.setStartPage({.owner = &page, .shown = [] { return true; }});
    events.setAudioOutput({[] { return true; }, [] { return false; }});
    QStringList asked;
    QObject::connect(&events, &PlaySession::stateChanged, &page,
                     [&asked](PlayState state, const QString& gameId) {
                         if (state == PlayState::WaitingForAudio)
                             asked << gameId;
                     });
    EXPECT_TRUE(UserConfig::isAutoGameModeEnabled()) << "on for a user who never set it";
    UserConfig::setAutoGameModeEnabled(false);
    events.onGameStarted(QStringLiteral("4"));
    EXPECT_TRUE(asked.isEmpty()) << "a user who turned auto game mode off is not played";
    UserConfig::setAutoGameModeEnabled(true);
    events.onGameStarted(QStringLiteral("4"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("4")});
}

TEST_F(GameEvents, AHeldStartGoesOnOnlyForTheShownPageARunningGameAndNoPlayWithItsRule)
{
    const struct {
        bool current;
        bool launchRequested;
        bool running;
        bool ballStart;
        bool autoMode;
        bool resumes;
        bool autoStarts;
    } cases[] = {
        {true, false, true, false, true, true, true},
        {true, false, true, true, false, true, false},
        {false, false, true, true, true, false, false},
        {true, false, false, false, true, false, false},
        {true, true, true, true, true, false, false},
        // An automatic start does not care for a launch the page asked for, the switch does.
        {true, true, true, false, true, true, false},
        {true, false, true, false, false, false, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message()
                     << "page=" << each.current << " launch=" << each.launchRequested << " running="
                     << each.running << " ball=" << each.ballStart << " auto=" << each.autoMode);
        UserConfig::setAutoGameModeEnabled(each.autoMode);
        testing_support::LogCapture log;
        const PlaySession::PageState page{each.current, each.launchRequested};
        EXPECT_EQ(events.mayResumeHeldStart("4", page, each.running, each.ballStart), each.resumes);
        EXPECT_EQ(log.count("resume_rejected game=4"), each.resumes ? 0 : 1);
        EXPECT_EQ(events.mayAutoStart(page, each.running), each.autoStarts);
        EXPECT_EQ(events.autoPlayWanted(each.launchRequested),
                  each.autoMode && !each.launchRequested);
    }
    UserConfig::setAutoGameModeEnabled(true);
    // Play under way wants no other start.
    play.beginSession("5");
    play.SetPlaying(true);
    testing_support::LogCapture log;
    EXPECT_FALSE(events.autoPlayWanted(false));
    EXPECT_FALSE(events.mayAutoStart({true, false}, true));
    EXPECT_FALSE(events.mayResumeHeldStart("4", {true, false}, true, true));
    EXPECT_EQ(log.count("resume_rejected game=4 page=1 login=1 running=1 playing=1 allowed=1"), 1);
    play.StopPlaying();
}

TEST_F(GameEvents, TheBallsStartIsHeldWhileTheOutputIsProbedAndResumesOnceItAnswers)
{
    bool probing = true;
    events.setAudioOutput({[&] { return probing; }, [] { return false; }});
    const QObject page;
    bool running = true;
    events.setStartPage({.owner = &page,
                         .shown = [] { return true; },
                         .windowVisible = {},
                         .gameRunning = [&](const QString&) { return running; }});
    bool pageThere = true;
    events.setHooks({.canHoldStart = [&] { return pageThere; }});
    int resumed = 0;
    EXPECT_EQ(events.requestStart("4", 2, [&] { ++resumed; }), PlaySession::StartRoute::HandToPage);
    EXPECT_TRUE(events.holdsContinuation());
    EXPECT_EQ(events.pendingGameId(), "4");
    EXPECT_EQ(resumed, 0);
    probing = false;
    audio.answer();
    EXPECT_EQ(resumed, 1);

    // A held start that may not go on: the launch is reported finished, as a refusal of the
    // ball's is.
    probing = true;
    EXPECT_EQ(events.requestStart("4", 2, [&] { ++resumed; }), PlaySession::StartRoute::HandToPage);
    QSignalSpy launches(&play, &buddy::BuddyPlayStatus::playLaunchStateChanged);
    running = false;
    probing = false;
    audio.answer();
    ASSERT_EQ(launches.size(), 1);
    EXPECT_FALSE(launches.front().front().toBool());
    EXPECT_EQ(resumed, 1);

    pageThere = false;
    probing = true;
    testing_support::LogCapture log;
    EXPECT_EQ(events.requestStart("4", 2, [&] { ++resumed; }), PlaySession::StartRoute::Refused);
    EXPECT_EQ(log.count("coordinator_rejected game=4 reason=no_chat_page"), 1);
    EXPECT_EQ(resumed, 1);
}

TEST_F(GameEvents, TheGameDataGameOffersItsSkillsPopupOncePerLaunchAndNotDuringAStart)
{
    using Guide = PlaySession::SkillsGuide;
    const struct {
        const char* gameId;
        PlaySession::SkillsGuidePage page;
        Guide guide;
        int skipLines;
    } cases[] = {
        {"5", {}, Guide::Offer, 0},
        {" 5 ", {}, Guide::Offer, 0},
        {"4", {}, Guide::Skip, 0},
        {"5x", {}, Guide::Skip, 0},
        {"5", {.popupOpen = true, .shownThisLaunch = true}, Guide::Hold, 0},
        {"5", {.shownThisLaunch = true}, Guide::Skip, 1},
        {"5", {.startUnderWay = true}, Guide::Skip, 0},
    };
    for (const auto& [gameId, page, guide, skipLines] : cases) {
        SCOPED_TRACE(gameId);
        testing_support::LogCapture log;
        EXPECT_EQ(events.skillsGuideOnGameStart(gameId, page), guide);
        EXPECT_EQ(log.count("本次启动已完成技能引导，跳过重复弹窗"), skipLines);
    }
    play.beginSession("4");
    play.SetPlaying(true);
    EXPECT_EQ(events.skillsGuideOnGameStart("5", {}), Guide::Skip);
    play.StopPlaying();
}

TEST_F(GameEvents, ASeenGameStartsNothingWithNoChatPage)
{
    events.setAudioOutput({[] { return false; }, [] { return false; }});
    QSignalSpy states(&events, &PlaySession::stateChanged);
    testing_support::LogCapture log;
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    events.onGameStarted("4");
    EXPECT_EQ(events.state(), PlayState::Idle);
    EXPECT_EQ(states.count(), 0);
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(log.count("wait_begin"), 0);
}

TEST_F(GameEvents, ASeenGameWaitsForTheFirstProbeAndPlaysWhileThePageOnlyAnswers)
{
    bool probing = true;
    events.setAudioOutput({[&] { return probing; }, [] { return false; }});
    // The page answers what it is asked, from a window that is not shown.
    const QObject page;
    events.setStartPage(
        {.owner = &page, .shown = [] { return true; }, .windowVisible = {}, .gameRunning = {}});
    QSignalSpy states(&events, &PlaySession::stateChanged);
    QSignalSpy loading(&events, &PlaySession::loadingChanged);
    testing_support::LogCapture log;
    test::FakeGame aster(windowlessGame(ownGameImage("aster")));
    events.onGameStarted("4");
    EXPECT_EQ(events.state(), PlayState::WaitingForAudio);
    EXPECT_EQ(events.gameId(), "4");
    EXPECT_TRUE(events.loadingActive());
    EXPECT_EQ(log.count("wait_begin game=4 mode=auto timeoutMs=30000 windowVisible=0"), 1);

    probing = false;
    audio.answer();
    ASSERT_TRUE(test::waitUntil([&] { return play.playing() && !events.loadingActive(); }));
    EXPECT_EQ(play.currentGameId(), "4");
    EXPECT_EQ(events.origin(), PlayOrigin::DetectedByPage);
    // Play is told once, for the game the page saw start.
    const auto toldPlaying = [&states] {
        return std::count_if(states.begin(), states.end(), [](const QList<QVariant>& each) {
            return each.at(0).value<PlayState>() == PlayState::Playing
                   && each.at(1).toString() == QStringLiteral("4");
        });
    };
    EXPECT_EQ(toldPlaying(), 1);
    EXPECT_EQ(log.count("wait_end game=4 mode=auto reason=probe_ready"), 1);
    EXPECT_EQ(log.count("loading_end game=4 started=1"), 1);
    EXPECT_EQ(loading.count(), 2);
    // From the wait into play without passing through idle.
    QList<PlayState> told;
    for (const QList<QVariant>& each : states)
        told.append(each.at(0).value<PlayState>());
    EXPECT_EQ(told, (QList<PlayState>{PlayState::WaitingForAudio, PlayState::Preparing,
                                      PlayState::Starting, PlayState::Playing}));
    play.StopPlaying();
}

TEST_F(GameEvents, AGameLaunchedAgainWhileItsFirstLaunchFetchesTheModelPlays)
{
    bool running = true;
    const QObject page;
    events.setStartPage({.owner = &page,
                         .shown = [] { return true; },
                         .windowVisible = {},
                         .gameRunning = [&running](const QString&) { return running; }});
    events.setAudioOutput({[] { return false; }, [] { return false; }});
    events.onGameStarted("5");
    ASSERT_EQ(events.state(), PlayState::Preparing) << "the model is asked of the server first";

    // The game ends before its model has come, and is launched again.
    running = false;
    events.onGameStopped("5");
    EXPECT_EQ(events.state(), PlayState::Idle);
    EXPECT_FALSE(events.launchRequested());
    running = true;
    events.onGameStarted("5");
    ASSERT_TRUE(test::waitUntil([&] { return play.playing(); }));
    EXPECT_EQ(play.currentGameId(), "5");
    EXPECT_EQ(events.state(), PlayState::Playing);
    play.StopPlaying();
}
