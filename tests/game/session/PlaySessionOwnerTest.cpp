#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/PlayState.h"
#include "game/detect/GameListManager.h"
#include "game/session/PlayVision.h"

#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace lumiaro;
using buddy::BuddyPlayStatus;

// An input that means nothing in a state returns that same state instead of failing: StopAsked on
// Idle gives Idle, StartAsked on Playing gives Playing. The rows pin those non-moves as firmly as
// the moves.
TEST(PlayStates, EachInputMovesTheSessionOnlyWhereItMeansSomething)
{
    using S = PlayState;
    using I = PlayInput;
    const struct {
        S from;
        I input;
        S to;
    } cases[] = {
        {S::Idle, I::AudioWaitBegan, S::WaitingForAudio},
        {S::Idle, I::StartAsked, S::Starting},
        {S::Idle, I::PlayingBegan, S::Playing},
        {S::Idle, I::StopAsked, S::Idle},
        {S::Idle, I::StartRefused, S::Idle},
        {S::Idle, I::AudioWaitEnded, S::Idle},
        {S::WaitingForAudio, I::StartAsked, S::Starting},
        {S::WaitingForAudio, I::AudioWaitEnded, S::Idle},
        {S::WaitingForAudio, I::StartRefused, S::Idle},
        {S::WaitingForAudio, I::PlayingBegan, S::Playing},
        {S::WaitingForAudio, I::StopAsked, S::WaitingForAudio},
        // The wait ends as the start it held goes on.
        {S::Starting, I::AudioWaitEnded, S::Starting},
        {S::Starting, I::StartRefused, S::Idle},
        {S::Starting, I::StopAsked, S::Idle},
        {S::Starting, I::PlayingBegan, S::Playing},
        {S::Starting, I::PlayingEnded, S::Idle},
        {S::Playing, I::StopAsked, S::Stopping},
        {S::Playing, I::StartAsked, S::Playing},
        {S::Playing, I::StartRefused, S::Playing},
        {S::Playing, I::AudioWaitBegan, S::Playing},
        {S::Playing, I::PlayingEnded, S::Idle},
        {S::Stopping, I::StartAsked, S::Stopping},
        {S::Stopping, I::StartRefused, S::Stopping},
        {S::Stopping, I::PlayingEnded, S::Idle},
        {S::Stopping, I::PlayingBegan, S::Playing},
        // The session's own start prepares until the launch is announced.
        {S::Idle, I::StartRequested, S::Preparing},
        {S::WaitingForAudio, I::StartRequested, S::Preparing},
        {S::Preparing, I::AudioWaitEnded, S::Preparing},
        {S::Preparing, I::StartAsked, S::Starting},
        {S::Preparing, I::StartRefused, S::Idle},
        {S::Preparing, I::PlayingBegan, S::Playing},
        {S::Starting, I::StartRequested, S::Starting},
        {S::Playing, I::StartRequested, S::Playing},
    };
    // EXPECT rather than ASSERT lets one run report each wrong row; the enum values streamed after
    // it are the only clue to which row failed.
    for (const auto& [from, input, to] : cases)
        EXPECT_EQ(nextPlayState(from, input), to)
            << "from " << int(from) << " on input " << int(input);
}

/// The owner over the one play status, with no window anywhere.
class PlaySessionOwner : public testing::Test {
protected:
    // The body runs before any member is destroyed, so the session and the spy are still alive for
    // whatever these two calls emit. A test may therefore end in the middle of play.
    ~PlaySessionOwner() override
    {
        status.StopPlaying();
        status.SetPlaying(false);
    }

    /// The states observers were told, in order.
    std::vector<std::pair<PlayState, QString>> told() const
    {
        // Flattens the spy's record into comparable pairs: argument 0 of stateChanged is the
        // state, argument 1 the game id, which is an empty string once the session is idle.
        std::vector<std::pair<PlayState, QString>> seen;
        for (const QList<QVariant>& each : changes)
            seen.emplace_back(each.at(0).value<PlayState>(), each.at(1).toString());
        return seen;
    }

    // Declaration order matters here: the session is constructed from the three members above it,
    // and the spy from the session. Destruction runs the other way, so the spy and the session go
    // before the objects they were given.
    BuddyPlayStatus status;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audio;
    PlaySession session{status, games, audio};
    QSignalSpy changes{&session, &PlaySession::stateChanged};
};

TEST_F(PlaySessionOwner, ObserversSeeEachStateOnceWithItsGameFromTheWaitToTheEnd)
{
    // Six calls give five states. The wait tells WaitingForAudio and the launch tells Starting;
    // the wait's end then changes nothing, since AudioWaitEnded on Starting stays Starting.
    // beginSession adds no entry either, SetPlaying(true) tells Playing, and stop() tells both
    // Stopping and Idle.
    session.noteAudioWait("5", true);
    emit status.playLaunchStateChanged(true);
    session.noteAudioWait("5", false);
    status.beginSession("5");
    status.SetPlaying(true);
    session.stop(PlayOrigin::Hotkey);

    const std::vector<std::pair<PlayState, QString>> expected = {
        {PlayState::WaitingForAudio, "5"}, {PlayState::Starting, "5"}, {PlayState::Playing, "5"},
        {PlayState::Stopping, "5"},        {PlayState::Idle, ""},
    };
    EXPECT_EQ(told(), expected);
    // Read straight after stop() with no event loop in between, so the whole path to Idle has to
    // complete inside that call.
    EXPECT_EQ(session.state(), PlayState::Idle);
    // The origin outlives the play it ended: the game id is cleared on Idle, but who asked for the
    // stop can still be read.
    EXPECT_EQ(session.origin(), PlayOrigin::Hotkey);
    EXPECT_FALSE(status.playing());
}

TEST_F(PlaySessionOwner, ARefusedStartOrAWaitThatEndsAloneLeavesItIdle)
{
    // Emitting the status's own signal stands for a launch beginning or ending, so the session's
    // reaction is tested without running a launch.
    emit status.playLaunchStateChanged(true);
    EXPECT_EQ(session.state(), PlayState::Starting);
    emit status.playLaunchStateChanged(false);
    EXPECT_EQ(session.state(), PlayState::Idle);

    session.noteAudioWait("3", true);
    EXPECT_EQ(session.gameId(), "3");
    session.noteAudioWait("3", false);
    EXPECT_EQ(session.state(), PlayState::Idle);
    EXPECT_TRUE(session.gameId().isEmpty());
    // Two changes for each half: Starting and Idle from the refused launch, then WaitingForAudio
    // and Idle from the wait.
    EXPECT_EQ(changes.size(), 4);
}

TEST_F(PlaySessionOwner, ItsStartPreparesAndIsRefusedBeforeAnyLaunchIsAnnounced)
{
    // Nobody is signed in: the record refuses the start before it announces a launch.
    bool answered = false;
    // Starts as true so that the false expected below can only have come from the callback.
    bool played = true;
    session.start("5", PlayOrigin::Ball, [&](bool started) {
        answered = true;
        played = started;
    });
    // Runs the event loop until the callback has answered. It is an ASSERT because the checks
    // after it mean nothing without an answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));
    EXPECT_FALSE(played);
    // The absence of Starting between the two entries is the point: the refusal takes Preparing
    // directly to Idle, with no launch told to observers.
    const std::vector<std::pair<PlayState, QString>> expected = {{PlayState::Preparing, "5"},
                                                                 {PlayState::Idle, ""}};
    EXPECT_EQ(told(), expected);
}

TEST_F(PlaySessionOwner, AnEndAskedForDuringALaunchWaitsForTheRecordToEndIt)
{
    emit status.playLaunchStateChanged(true);
    // The table would take StopAsked from Starting to Idle, but stop() on the session leaves the
    // state alone during a launch. Only the launch's own end, signalled with false, brings it to
    // Idle.
    session.stop(PlayOrigin::GameStopped);
    EXPECT_EQ(session.state(), PlayState::Starting);
    emit status.playLaunchStateChanged(false);
    EXPECT_EQ(session.state(), PlayState::Idle);
    // A launch that ends while idle is told as idle once more, for what waits on a start.
    emit status.playLaunchStateChanged(false);
    // The game id is empty even for Starting, because the launch signal carries just a flag and
    // nothing earlier named a game. The repeated Idle means observers must not take every
    // stateChanged for a real change.
    const std::vector<std::pair<PlayState, QString>> expected = {
        {PlayState::Starting, ""}, {PlayState::Idle, ""}, {PlayState::Idle, ""}};
    EXPECT_EQ(told(), expected);
}

TEST_F(PlaySessionOwner, ItsWaitForTheAudioOutputIsEachOwnersAndEndsWithItsAnswerTimeOrEnd)
{
    // Bare objects are enough, as an owner serves here only to tell one wait from another.
    QObject first;
    QObject second;
    int firstAnswers = 0;
    int firstTimeouts = 0;
    int secondAnswers = 0;
    int secondTimeouts = 0;
    session.waitForAudioOutput(&first, [&] { ++firstAnswers; }, [&] { ++firstTimeouts; });
    session.waitForAudioOutput(&second, [&] { ++secondAnswers; }, [&] { ++secondTimeouts; });
    // Finds the timers as children of the session, so giving the session another QTimer child
    // would break this count.
    const QList<QTimer*> timers = session.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 2) << "each wait runs on a timer of the session's";
    for (const QTimer* timer : timers) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), PlaySession::kAudioWaitMs);
    }
    // One answer reaches both owners and does not finish their waits: the second owner hears the
    // next answer too, and its timer must still be active for the timeout step below.
    audio.answer();
    EXPECT_EQ(firstAnswers, 1);
    EXPECT_EQ(secondAnswers, 1);

    // Ends the first owner's wait alone. After the next answer its count stays at 1 while the
    // second's reaches 2.
    session.endAudioOutputWait(&first);
    audio.answer();
    EXPECT_EQ(firstAnswers, 1);
    EXPECT_EQ(secondAnswers, 2);
    // The second owner's time runs out: it hears that once, and the first nothing.
    for (QTimer* timer : session.findChildren<QTimer*>())
        if (timer->isActive())
            timer->start(0);
    // A zero interval fires on the next pass of the event loop instead of after kAudioWaitMs. Only
    // active timers were restarted, since starting the first owner's stopped timer would revive a
    // wait that has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondTimeouts == 1; }));
    EXPECT_EQ(firstTimeouts, 0);
    // Called after the timeout was already told, so ending a wait that has run out has to be
    // accepted.
    session.endAudioOutputWait(&second);
}

TEST_F(PlaySessionOwner, AnAutomaticStartWaitsForTheFirstProbeAndIsRefusedWithoutAnOutput)
{
    using Route = PlaySession::AutoPlayRoute;
    // Probing is decided before missing: with both true the route is Wait, because an output
    // reported missing counts only once the probe is over.
    const struct {
        bool probing;
        bool missing;
        Route route;
    } cases[] = {
        {true, false, Route::Wait},
        {true, true, Route::Wait},
        {false, true, Route::Refused},
        {false, false, Route::Go},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message()
                     << "probing=" << each.probing << " missing=" << each.missing);
        // The pair is given in the order probing, missing. Both lambdas refer to the current row,
        // so each pass must replace them before it asks for a route.
        session.setAudioOutput({[&] { return each.probing; }, [&] { return each.missing; }});
        testing_support::LogCapture log;
        EXPECT_EQ(session.routeAutoPlay("7"), each.route);
        // Only a refusal writes the line; Wait and Go must leave the log without it.
        EXPECT_EQ(log.count("auto_rejected game=7 reason=no_output"),
                  each.route == Route::Refused ? 1 : 0);
    }
}

TEST_F(PlaySessionOwner, NobodySignedInIsOfferedNoSkillsPopup)
{
    testing_support::LogCapture log;
    EXPECT_EQ(session.skillsGuideOnGameStart("5", {}), PlaySession::SkillsGuide::Skip);
    // Matched by its text, game id included, so rewording the message in the session breaks this
    // test.
    EXPECT_EQ(log.count("未登录，跳过技能引导弹窗: gameId=5"), 1);
}

TEST_F(PlaySessionOwner, AnEndAskedForWithNothingPlayingTellsNoObserver)
{
    session.stop(PlayOrigin::Ball);
    // Idle stays Idle and is not told again, unlike a launch that ends while idle, which repeats
    // Idle to observers.
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(session.state(), PlayState::Idle);
}

TEST_F(PlaySessionOwner, AStartOfTheGameBeingPlayedIsSkippedWithItsLineAndAnotherGameIsNot)
{
    status.beginSession("40");
    status.SetPlaying(true);
    testing_support::LogCapture log;
    // The second argument does not affect the answer here; it shows up as the method in the log
    // line.
    EXPECT_TRUE(session.skipsRepeatedStart("40", 3));
    EXPECT_FALSE(session.skipsRepeatedStart("41", 2));
    EXPECT_EQ(
        log.count("OnGameProcessStarted 重复调用被跳过: game_id=40, method=3 (该游戏已在陪玩)"), 1);
    // Counts the shared fragment on top of the full line, which proves that the call for game 41
    // logged no skip of its own.
    EXPECT_EQ(log.count("重复调用被跳过"), 1);
    status.StopPlaying();
    // The same id is no longer skipped once play has stopped, so a matching game alone is not
    // enough.
    EXPECT_FALSE(session.skipsRepeatedStart("40", 3));
}

TEST_F(PlaySessionOwner, TheAutomaticSwitchEndsTheWaitItBeganAndStartsNothingWithoutAGame)
{
    // A wait for the audio output that the automatic start began, for a page that follows it,
    // with the switch on for a user of the case's own.
    UserConfig::setUserId(QStringLiteral("automatic-switch"));
    // Serves as the start page's owner and as the context of the connection below. It dies with
    // the test body, which cuts the connection before the fixture's destructor drives the status
    // again.
    const QObject page;
    session.setStartPage({.owner = &page, .shown = [] { return true; }});
    // Probing stays true for the whole test, which keeps the automatic start in its wait instead
    // of going on or being refused.
    session.setAudioOutput({[] { return true; }, [] { return false; }});
    session.requestAutoPlay("7", false);
    // The counters below assume a wait already under way, so the test stops here if none began.
    ASSERT_TRUE(session.waitingForAudio());
    int dropped = 0;
    int asked = 0;
    // Begins as true because the wait started before the connection was made. The first state
    // other than WaitingForAudio counts as a drop and clears the flag, so a repeated Idle is not
    // counted twice.
    bool waiting = true;
    QObject::connect(&session, &PlaySession::stateChanged, &page, [&](PlayState state) {
        if (state == PlayState::WaitingForAudio)
            ++asked;
        else if (waiting)
            ++dropped;
        waiting = state == PlayState::WaitingForAudio;
    });
    testing_support::LogCapture log;
    session.onAutoPlaySwitched(false);
    EXPECT_EQ(dropped, 1);
    // No known game runs: turning the switch on asks the page for nothing.
    session.onAutoPlaySwitched(true);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(log.count("Auto game ON"), 0);
    // The user id is set through a static call and not held by the fixture, so it is put back to
    // empty for the tests that follow.
    UserConfig::setUserId({});
}

TEST_F(PlaySessionOwner, TheBallsStartWaitsGoesOrIsRefusedWithTheNoticeForWhatIsMissing)
{
    using Route = PlaySession::StartRoute;
    using Place = PlayNotice::Place;
    // While probing, only pageCanWait decides: a page takes the start over, and without one it is
    // refused as no_chat_page. Once the probe is over, pageCanWait no longer matters and missing
    // alone chooses between Refused and Go. In rows that are not refused, line, place and notice
    // are fillers that nothing reads.
    const struct {
        bool probing;
        bool missing;
        bool pageCanWait;
        Route route;
        const char* line;
        Place place;
        const char* notice;
    } cases[] = {
        {true, false, true, Route::HandToPage, "", Place::Page, ""},
        {true, true, true, Route::HandToPage, "", Place::Page, ""},
        {true, false, false, Route::Refused, "coordinator_rejected game=9 reason=no_chat_page",
         Place::Ball, "陪玩准备中，请稍后重试"},
        {false, true, true, Route::Refused, "coordinator_rejected game=9 method=2 reason=no_output",
         Place::Page, "陪玩准备失败，请检查系统设置后重试"},
        {false, true, false, Route::Refused,
         "coordinator_rejected game=9 method=2 reason=no_output", Place::Page,
         "陪玩准备失败，请检查系统设置后重试"},
        {false, false, false, Route::Go, "", Place::Page, ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(testing::Message() << "probing=" << each.probing << " missing=" << each.missing
                                        << " page=" << each.pageCanWait);
        session.setAudioOutput({[&] { return each.probing; }, [&] { return each.missing; }});
        // Both spies and the log capture are made anew for each row, since the session and status
        // are shared by all rows and would otherwise add up their signals.
        QSignalSpy notices(&session, &PlaySession::noticeRequested);
        QSignalSpy launches(&status, &BuddyPlayStatus::playLaunchStateChanged);
        testing_support::LogCapture log;

        EXPECT_EQ(session.routeStart("9", 2, each.pageCanWait), each.route);

        const bool refused = each.route == Route::Refused;
        // Counting the bare prefix as well as the full line catches a second rejection logged with
        // a different reason.
        EXPECT_EQ(log.count("coordinator_rejected"), refused ? 1 : 0);
        if (refused) {
            EXPECT_EQ(log.count(each.line), 1);
            ASSERT_EQ(notices.size(), 1);
            const auto notice = notices.front().front().value<PlayNotice>();
            EXPECT_EQ(notice.place, each.place);
            EXPECT_EQ(notice.text, QString::fromUtf8(each.notice));
            // A refusal sends a single false on the status's launch signal although no true came
            // before it.
            ASSERT_EQ(launches.size(), 1) << "the ball's pending start is released";
            EXPECT_FALSE(launches.front().front().toBool());
        } else {
            // The routes that are not refusals stay silent: routeStart only returns its choice and
            // announces no launch.
            EXPECT_EQ(notices.size(), 0);
            EXPECT_EQ(launches.size(), 0);
        }
    }
}

TEST(PlaySessionInputs, WhatTheFloatWindowTellsTheOwnerMovesTheRecordThroughItsStateMachine)
{
    enum class Before { Idle, Playing, Launching };
    const struct {
        const char* what;
        Before before;
        // What each row does to the owner. stop() during play passes through Stopping and so tells
        // two states, while setPlaying(false) goes from Playing to Idle in one.
        std::function<void(PlaySession&)> input;
        bool playing;
        PlayState state;
        // Expected after the input. Play begun directly on the status names no origin, so the
        // session holds DetectedByPage until an input that really changes something brings its
        // own.
        PlayOrigin origin;
        /// States told after the input, and launches told finished.
        int told;
        // Refusing a start sends a finished launch even when none was under way, and that makes
        // the session tell Idle once more, hence 1 and 1 for the idle row.
        int launchEnds;
    } cases[] = {
        {"the ball enters play", Before::Idle,
         [](PlaySession& owner) { owner.setPlaying(true, PlayOrigin::Ball); }, true,
         PlayState::Playing, PlayOrigin::Ball, 1, 0},
        {"the ball leaves play", Before::Playing,
         [](PlaySession& owner) { owner.setPlaying(false, PlayOrigin::Ball); }, false,
         PlayState::Idle, PlayOrigin::Ball, 1, 0},
        // The ball follows the session's own word: that repeats nothing and names no new origin.
        {"the ball repeats the session's flag", Before::Playing,
         [](PlaySession& owner) { owner.setPlaying(true, PlayOrigin::Hotkey); }, true,
         PlayState::Playing, PlayOrigin::DetectedByPage, 0, 0},
        {"the main window goes during play", Before::Playing,
         [](PlaySession& owner) { owner.stop(PlayOrigin::WindowClosed); }, false, PlayState::Idle,
         PlayOrigin::WindowClosed, 2, 0},
        {"a start refused with nothing under way", Before::Idle,
         [](PlaySession& owner) { owner.refuseStart(PlayOrigin::Hotkey); }, false, PlayState::Idle,
         PlayOrigin::Hotkey, 1, 1},
        {"a start refused during its launch", Before::Launching,
         [](PlaySession& owner) { owner.refuseStart(PlayOrigin::Ball); }, false, PlayState::Idle,
         PlayOrigin::Ball, 1, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        BuddyPlayStatus status;
        lumiaro::game::GameListManager games;
        test::AudioOutputStandIn audio;
        PlaySession owner{status, games, audio};
        // Done for every row, also those that begin idle: it names a game without moving the
        // session out of Idle.
        status.beginSession("7");
        if (each.before == Before::Playing)
            status.SetPlaying(true);
        if (each.before == Before::Launching)
            emit status.playLaunchStateChanged(true);
        // Created after the setup, so the Playing or Starting it caused is not counted among the
        // states the input told.
        QSignalSpy changes(&owner, &PlaySession::stateChanged);
        QSignalSpy launches(&status, &BuddyPlayStatus::playLaunchStateChanged);

        each.input(owner);
        EXPECT_EQ(status.playing(), each.playing);
        EXPECT_EQ(owner.state(), each.state);
        EXPECT_EQ(owner.origin(), each.origin);
        EXPECT_EQ(changes.size(), each.told);
        // An ASSERT, because the front() below needs an entry to read.
        ASSERT_EQ(launches.size(), each.launchEnds);
        if (each.launchEnds) {
            EXPECT_FALSE(launches.front().front().toBool());
        }
        status.StopPlaying();
    }
}

/// Starts the capture on any window it is given, and says which.
class CaptureVision : public buddy::PlayVision {
public:
    // Never calls the callback it is given, so a path that waits for a permission answer would not
    // go on with this double.
    void requestPermission(const QString&, QObject*,
                           std::function<void(buddy::PermissionStatus)>) override
    {
    }
    platform::WindowHandle findGameWindow(int) override { return platform::WindowHandle::none; }
    int startCapture(platform::WindowHandle window) override
    {
        // Keeps the windows in the order they arrive, so a test can check which were captured and
        // not just how many.
        captured.push_back(window);
        return 0;
    }
    void stopCapture() override { ++stops; }
    bool captureRunning() const override
    {
        return !captured.empty() && stops < int(captured.size());
    }
    void startDetect(int, const QString&, const QString&, const QString&, const QString&) override
    {
    }
    void stopDetect() override {}
    void resetSpeechVideo() override {}
    void onSpeechStart(const QString&) override {}
    std::vector<buddy::SpeechVideoChunk> takeSpeechVideo() override { return {}; }

    std::vector<platform::WindowHandle> captured;
    int stops = 0;
};

TEST(PlaySessionInputs, TheCaptureFollowsTheGamesNewWindowOnlyWhileAGameIsPlayed)
{
    BuddyPlayStatus status;
    CaptureVision vision;
    status.setVision(&vision);
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audio;
    PlaySession owner{status, games, audio};
    constexpr auto kWindow = platform::WindowHandle{0x4a00007};

    // With no session begun there is no game to follow, so the window is turned down and the
    // vision is never asked to capture.
    EXPECT_FALSE(owner.followGameWindow(kWindow));
    EXPECT_TRUE(vision.captured.empty());

    status.beginSession("7");
    // beginSession alone is enough here; the playing flag was never set, and the state is still
    // Idle at the end.
    EXPECT_TRUE(owner.followGameWindow(kWindow));
    EXPECT_FALSE(owner.followGameWindow(platform::WindowHandle::none));
    EXPECT_EQ(vision.captured, std::vector<platform::WindowHandle>{kWindow});
    // Exactly one stop over the three calls, even though no capture had been started before the
    // accepted window.
    EXPECT_EQ(vision.stops, 1);
    EXPECT_EQ(owner.state(), PlayState::Idle);

    status.StopPlaying();
    // The vision is declared after the status and so destroyed before it; detaching it keeps the
    // status from holding a dangling pointer.
    status.setVision(nullptr);
}

}
