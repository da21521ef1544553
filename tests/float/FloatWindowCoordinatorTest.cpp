/*
 * Drives a FloatWindowCoordinator through signals, stored settings and direct calls, and checks
 * what the ball, its mini menu, the play state and the log show afterwards. The Coordinator
 * fixture asks for the ball while it is being constructed, so its cases start with one; BuiltLater
 * holds the build back until a page is shown or something needs the ball. Rooms and pages are
 * locals of a case, bound to the coordinator and let go again before they are destroyed.
 * UserConfig, the game list and the game rules outlive a case, so cases that change them put them
 * back.
 */
#include "float/FloatWindowCoordinator.h"
#include "OwnPlay.h"
#include "account/AgentInfoManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "float/FloatHotkeyCoordinator.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniBot.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "platform/desktop/DesktopWindows.h"
#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/FakeGame.h"
#include "ui/toast/ToastWidget.h"
#include "vision/capture/GameWindowRules.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

/// A user of each case's own, so that what one case stores never meets the next.
QString currentTestUser()
{
    // Works only while a case is running, the fixture's constructor included; outside one
    // current_test_info() is null.
    return QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
}

using lumiaro::FloatWindowCoordinator;

using lumiaro::HotkeyManager;

// An upper limit, not a pause: the waits return as soon as their condition holds.
constexpr int kWaitMs = 3000;

// Fixture whose ball exists from the start. The order of the members matters: the coordinator is
// given session, keys, agents and callVolume by reference, so it comes after them and is destroyed
// before them, and the ball pointer is read from it last.
class Coordinator : public testing::Test {
protected:
    // Runs after the members are constructed, so the coordinator and its ball are already there,
    // made without this user, when the user is set.
    void SetUp() override { UserConfig::setUserId(currentTestUser()); }
    // UserConfig is shared by the whole process; the empty id leaves nobody signed in for the next
    // case.
    void TearDown() override { UserConfig::setUserId({}); }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audio;
    lumiaro::PlaySession session{play, games, audio};
    HotkeyManager keys;
    AgentInfoManager agents;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    FloatWindowCoordinator coordinator{{}, session, keys, agents, callVolume, nullptr};
    // ball() builds the ball if there is none yet, while builtBall() only looks; the BuiltLater
    // cases depend on that difference.
    VyrPopupBall* ball = coordinator.ball();
};

TEST_F(Coordinator, SwitchShowsTheBallAfterAPauseAndOffWithinItKeepsItHidden)
{
    ASSERT_TRUE(ball);
    QSignalSpy announced(&coordinator, &FloatWindowCoordinator::floatWindowVisibleChanged);
    coordinator.applyFloatWindowVisible(true, QStringLiteral("floatSwitch"));
    // Turned off with no event loop run in between, so the show asked for a line earlier is still
    // waiting for its pause.
    coordinator.applyFloatWindowVisible(false, QStringLiteral("floatSwitch"));
    // Until no show waits for its pause, after which it must not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !coordinator.ballShowPending(); }, kWaitMs));
    EXPECT_FALSE(ball->isVisible());
    EXPECT_FALSE(UserConfig::isFloatWindowVisible());
    // Both switches are announced, on and off, although the ball never came on the screen.
    EXPECT_EQ(announced.count(), 2);

    coordinator.applyFloatWindowVisible(true, QStringLiteral("floatSwitch"));
    // Still hidden right after the call, because the show waits for the event loop to run its
    // pause out.
    EXPECT_FALSE(ball->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ball->isVisible(); }, kWaitMs));
    EXPECT_TRUE(UserConfig::isFloatWindowVisible());
    // The same call gives 3 when the ball is shown minimized, as the room page case expects.
    EXPECT_EQ(coordinator.floatStateType(), 2);
}

TEST_F(Coordinator, MinimizeIsRememberedForTheSignedInUserOnly)
{
    coordinator.setMinimized();
    EXPECT_TRUE(ball->model()->minimized());
    EXPECT_TRUE(UserConfig::isFloatWindowMinimized());

    // setMinimized toggles. With nobody signed in the second call still opens the ball again, but
    // it must not overwrite what was stored for the case's user, who finds true on return.
    UserConfig::setUserId({});
    coordinator.setMinimized();
    EXPECT_FALSE(ball->model()->minimized());
    UserConfig::setUserId(currentTestUser());
    EXPECT_TRUE(UserConfig::isFloatWindowMinimized());
}

TEST_F(Coordinator, TheBallsMinimizeButtonMinimizesAndOpensAgain)
{
    emit ball->minimizeBtnClicked();
    EXPECT_TRUE(ball->model()->minimized());
    EXPECT_TRUE(UserConfig::isFloatWindowMinimized());
    // The same signal opens the ball again, and the stored value follows in both directions.
    emit ball->minimizeBtnClicked();
    EXPECT_FALSE(ball->model()->minimized());
    EXPECT_FALSE(UserConfig::isFloatWindowMinimized());
}

TEST_F(Coordinator, TheMiniMenuBarIsToldOfTheMinimizeOnceAndSaysSoOnce)
{
    ASSERT_TRUE(ball->embeddedMiniMenu());
    testing_support::LogCapture log;
    coordinator.setMinimized();
    EXPECT_TRUE(ball->embeddedMiniMenu()->floatMinimized());
    // The exact count guards against telling the bar twice for one change, which would write the
    // line twice.
    EXPECT_EQ(log.count("setMinimized: sync embedded_mini_menu_ float_minimized_=1"), 1);
    // A change of form without the button keeps the bar in step as well.
    ball->setMinimizedTransient(false);
    EXPECT_FALSE(ball->embeddedMiniMenu()->floatMinimized());
    // Nor does the reset at the main window's end leave the open ball's bar offering to expand.
    coordinator.setMinimized();
    ASSERT_TRUE(ball->embeddedMiniMenu()->floatMinimized());
    ball->resetState();
    EXPECT_FALSE(ball->model()->minimized());
    EXPECT_FALSE(ball->embeddedMiniMenu()->floatMinimized());
}

TEST(CoordinatorHost, OpeningTheHostSaysWhetherAHostWindowExistsOrTheSessionResumes)
{
    // Whether a host window exists changes the path taken and its log line, but not the request:
    // openMainWindowRequested goes out once in both rounds.
    for (const bool host : {true, false}) {
        lumiaro::FloatWindowHostCallbacks callbacks;
        callbacks.hasHostWindow = [host] { return host; };
        OwnPlay own;
        // A coordinator for each round, as the callbacks are moved into it when it is made. It is
        // declared after own, whose parts it refers to, and so goes first.
        FloatWindowCoordinator coordinator(std::move(callbacks), own.session, own.keys, own.agents,
                                           own.callVolume, nullptr);
        QSignalSpy requests(&coordinator, &FloatWindowCoordinator::openMainWindowRequested);
        testing_support::LogCapture log;
        ASSERT_TRUE(coordinator.ball());
        emit coordinator.ball()->doubleClicked();
        ASSERT_EQ(requests.count(), 1);
        EXPECT_EQ(requests.at(0).at(0).toInt(), lumiaro::kTriggerFloatDoubleClick);
        // The two lines exclude each other: with a host the counts are 1 and 0, without one 0 and
        // 1.
        EXPECT_EQ(log.count("OpenProductMainWindow: activating host MainWindow"), host ? 1 : 0);
        EXPECT_EQ(log.count("OpenProductMainWindow: no ChatMainPage → resumeSession"),
                  host ? 0 : 1);
    }
}

TEST_F(Coordinator, AHostCallbackThatThrowsFailsOnlyTheHandlerThatCalledItWhichSaysSo)
{
    lumiaro::FloatWindowHostCallbacks callbacks;
    // Three of the callbacks throw, so handlers that reach the host in different ways can be tried
    // on one coordinator.
    callbacks.chatRequested = [] { throw std::runtime_error("host gone"); };
    callbacks.hasHostWindow = []() -> bool { throw std::runtime_error("host gone"); };
    callbacks.floatSwitchStored = [](bool) { throw std::runtime_error("host gone"); };
    OwnPlay own;
    // A second coordinator beside the fixture's, with services of its own, so that signals sent to
    // one are not handled by the other as well.
    FloatWindowCoordinator failing(std::move(callbacks), own.session, own.keys, own.agents,
                                   own.callVolume, nullptr);
    VyrPopupBall* built = failing.ball();
    ASSERT_TRUE(built);
    const struct {
        const char* failure;
        std::function<void()> handler;
    } cases[] = {
        {"chatButtonClicked: 异常", [&] { emit built->chatButtonClicked(); }},
        {"OpenProductMainWindow: 异常", [&] { emit built->doubleClicked(); }},
        {"OpenProductMainWindow: 异常", [&] { emit built->openMainWindowBtnClicked(); }},
        {"hideFloatWindowBtnClicked: 异常", [&] { emit built->hideFloatWindowBtnClicked(); }},
        {"onFloatWindowVisibilityChangeRequested: 异常",
         [&] { failing.onFloatWindowVisibilityChangeRequested(false); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        // A new capture for each handler: two of them write the same failure line, and over a
        // shared log their counts would add up.
        testing_support::LogCapture log;
        // Qt does not support exceptions that travel through a signal emission, so the handler has
        // to catch them itself. A throw that got out would fail here, and a silent catch on the
        // next line.
        EXPECT_NO_THROW(item.handler());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

TEST_F(Coordinator, RoomPageShowsTheBallInTheFormTheUserLeftIt)
{
    QWidget page;
    UserConfig::setFloatWindowVisible(false);
    // With the switch off a new page leaves the ball hidden.
    coordinator.onMainWindowCreated(&page);
    EXPECT_FALSE(ball->isVisible());

    UserConfig::setFloatWindowVisible(true);
    UserConfig::setFloatWindowMinimized(true);
    // Called again for the same page after the settings changed: the stored switch and form are
    // read at each call, so the ball now comes up, and comes up docked.
    coordinator.onMainWindowCreated(&page);
    EXPECT_TRUE(ball->isVisible());
    EXPECT_TRUE(ball->model()->minimized());
    EXPECT_EQ(coordinator.floatStateType(), 3);

    // The end of the main window hides the ball and also opens its form again, although the stored
    // form was minimized.
    coordinator.onMainWindowDestroyed();
    EXPECT_FALSE(ball->isVisible());
    EXPECT_FALSE(ball->model()->minimized());
}

TEST_F(Coordinator, WhatIsTypedIntoTheBallGoesToTheRoomAndItsRepliesShowThere)
{
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    coordinator.bindRoom(&room);
    // Counted beforehand so that rows the room starts with do not matter.
    const int rows = room.messageModel()->rowCount();
    // static_cast checks nothing at run time; the case relies on the ball's input being a
    // QTextEdit.
    auto* input = static_cast<QTextEdit*>(ball->chatInput());
    QTest::keyClicks(input, QStringLiteral("hello"));
    QTest::keyClick(input, Qt::Key_Return);
    // Without a connection the room answers with its notice, in the list.
    EXPECT_EQ(room.messageModel()->rowCount(), rows + 1);

    nexo::qz::common::TextMsgContent reply;
    reply.set_text("hi there");
    // The signal carries the lines of both sides: true marks the character's, false the user's
    // own, as the docked ball's case further down shows.
    emit room.floatTextUpdated(reply, true);
    EXPECT_EQ(input->toPlainText(), "hi there");
    EXPECT_TRUE(ball->model()->botInitiatedDisplay());

    // Once the room is let go its signals must no longer reach the ball, so the text shown before
    // stays in the input.
    coordinator.bindRoom(nullptr);
    reply.set_text("not any more");
    emit room.floatTextUpdated(reply, true);
    EXPECT_EQ(input->toPlainText(), "hi there");
}

TEST_F(Coordinator, CallKeyWaitsForPushToTalkToEndButAlwaysEndsACall)
{
    QSignalSpy hangups(ball, &VyrPopupBall::hangupButtonClicked);
    emit ball->pressVoicePressed();
    // Push-to-talk is held, so the key starts no call and the user gets a toast instead.
    emit keys.voiceCallHotkeyTriggered();
    EXPECT_FALSE(ball->model()->callActive());
    EXPECT_EQ(hangups.count(), 0);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(),
              QString::fromUtf8("按键对话进行中，请先松开后再重试"));

    emit ball->pressVoiceReleased();
    emit keys.voiceCallHotkeyTriggered();
    EXPECT_TRUE(ball->model()->callActive());
    // Despite its name the signal goes out when a call starts as well as when it ends: this one
    // counts the start, the second the end.
    EXPECT_EQ(hangups.count(), 1);

    emit ball->pressVoicePressed();
    // Push-to-talk is held again, but now a call is running. Only the start of a call is refused;
    // the end goes through at once.
    emit keys.voiceCallHotkeyTriggered();
    EXPECT_FALSE(ball->model()->callActive());
    EXPECT_EQ(hangups.count(), 2);
}

/// The running single-shot timers of `owner` that were started for `intervalMs`.
QList<QTimer*> runningTimers(const QObject& owner, int intervalMs)
{
    // findChildren goes through the whole tree below the owner, so timers held by the
    // coordinator's child objects are found as well.
    QList<QTimer*> running = owner.findChildren<QTimer*>();
    // What stays is active, single-shot and of the exact interval. Two timers of the same length
    // would both be returned, which is why callers check the size before taking the first.
    running.removeIf([intervalMs](const QTimer* timer) {
        return !timer->isActive() || !timer->isSingleShot() || timer->interval() != intervalMs;
    });
    return running;
}

TEST_F(Coordinator, PushToTalksSilenceAndTheEndOfSpeechAreTimedPrecisely)
{
    // These have to equal the times the coordinator starts its timers with; a timer of another
    // length is filtered out and the size check fails.
    constexpr int kSilenceMs = 3000;
    constexpr int kSpeechEndMs = 300;
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id("agent-float");
    // Declared after the room it is given, so the page is destroyed first.
    auto page = std::make_unique<lumiaro::ChatMainPage>(info, &room, nullptr);
    coordinator.ConnectChatMainWindowToFloatBall(page.get());
    coordinator.bindRoom(&room);

    // A loud sample a little before either end races it: a coarse timer may end 5 % early.
    emit ball->pressVoicePressed();
    const QList<QTimer*> silence = runningTimers(coordinator, kSilenceMs);
    ASSERT_EQ(silence.size(), 1);
    EXPECT_EQ(silence.first()->timerType(), Qt::PreciseTimer);
    // 0.2 counts as a loud sample, where 0.005 in the speaking state case does not, so the timer
    // for the end of speech starts running.
    coordinator.onUserVoiceAmplitude(0.2);
    const QList<QTimer*> speech = runningTimers(coordinator, kSpeechEndMs);
    ASSERT_EQ(speech.size(), 1);
    EXPECT_EQ(speech.first()->timerType(), Qt::PreciseTimer);
    emit ball->pressVoiceReleased();
    // The release must stop the silence timer; one left running would still go off after the user
    // had let go.
    EXPECT_TRUE(runningTimers(coordinator, kSilenceMs).isEmpty());

    // The coordinator belongs to the fixture and outlives both room and page, so it lets go of
    // them before they are destroyed here.
    coordinator.bindRoom(nullptr);
    coordinator.ConnectChatMainWindowToFloatBall(nullptr);
}

TEST_F(Coordinator, PushToTalkHotkeyReachesTheBall)
{
    QSignalSpy pressed(ball, &VyrPopupBall::pressVoicePressed);
    QSignalSpy released(ball, &VyrPopupBall::pressVoiceReleased);
    QSignalSpy plays(ball, &VyrPopupBall::playToggleByHotkey);
    // The hotkey is passed on as the ball's own signals, the same ones the cases emit for a press
    // in the mini menu, so both ways meet in one path.
    emit keys.pressVoiceHotkeyPressed();
    EXPECT_TRUE(coordinator.hotkeys()->pressTalkActive());
    emit keys.pressVoiceHotkeyReleased();
    emit keys.playToggleHotkeyTriggered();
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(plays.count(), 1);
    EXPECT_FALSE(coordinator.hotkeys()->pressTalkActive());
}

TEST_F(Coordinator, KeysGivenBackWhilePushToTalkIsHeldEndItAndTheCallKeyWorksAfterwards)
{
    QSignalSpy released(ball, &VyrPopupBall::pressVoiceReleased);
    emit keys.pressVoiceHotkeyPressed();
    // After the keys are given back no release can be expected from them, so the held press is
    // ended here. Otherwise pressTalkActive would stay true and the call key would keep being
    // refused.
    emit keys.stopped();
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(coordinator.hotkeys()->pressTalkActive());

    // Nothing was held the second time.
    emit keys.stopped();
    EXPECT_EQ(released.count(), 1);

    // One the key started but the mini menu ended is over too: the keys going back end nothing.
    emit keys.pressVoiceHotkeyPressed();
    emit ball->pressVoiceReleased();
    // One release from the first part and one emitted a line above; stopped must not add a third.
    ASSERT_EQ(released.count(), 2);
    emit keys.stopped();
    EXPECT_EQ(released.count(), 2);
    released.clear();

    // A press-to-talk of the mini menu is its own to end.
    emit ball->pressVoicePressed();
    emit keys.stopped();
    EXPECT_EQ(released.count(), 0);
    // Ends the mini menu's press by hand, because the call key below is refused while one is held.
    emit ball->pressVoiceReleased();

    emit keys.voiceCallHotkeyTriggered();
    EXPECT_TRUE(ball->model()->callActive());
}

TEST_F(Coordinator, AHotkeyWhoseWorkThrowsLogsItAndGoesNoFurther)
{
    // The mini menu's state is asked for by every key but the play toggle; the reporter by that.
    coordinator.hotkeys()->setViewModelGetter(
        []() -> FloatMiniMenuViewModel* { throw std::runtime_error("view model gone"); });
    const struct {
        const char* failure;
        std::function<void()> key;
    } cases[] = {
        {"onPressVoicePressed: 异常", [this] { emit keys.pressVoiceHotkeyPressed(); }},
        {"onPressVoiceReleased: 异常", [this] { emit keys.pressVoiceHotkeyReleased(); }},
        {"onVoiceCall: 异常", [this] { emit keys.voiceCallHotkeyTriggered(); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        testing_support::LogCapture log;
        // The exception has to be caught before it reaches the emitting code; the single log line
        // below is then the only sign of it.
        EXPECT_NO_THROW(item.key());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

}

namespace {

TEST_F(Coordinator, PlaySessionShowsTheBallDockedAndWatchesTheGamesTalkKeys)
{
    // The switch is off on purpose: play shows the ball all the same, and once play ends the
    // switch counts again and the ball is hidden.
    UserConfig::setFloatWindowVisible(false);
    // Stored for the game about to be played, which gives the hotkey manager one key to watch: the
    // count goes from 0 to 1 with play and back to 0 after it.
    UserConfig::setMicKeys(QStringLiteral("game-9"),
                           {lumiaro::GameMicKey{{}, lumiaro::GameMicKey::Kind::MouseBack}});
    // The session names the game first and SetPlaying then starts play, so that whoever hears of
    // the start can already tell which game it is.
    play.beginSession(QStringLiteral("game-9"));
    play.SetPlaying(true);
    EXPECT_TRUE(ball->isVisible());
    EXPECT_TRUE(ball->model()->minimized());
    EXPECT_TRUE(ball->model()->gameRunning());
    EXPECT_EQ(keys.watchedCount(), 1);
    // Docking for play is not the user's choice, and is not kept as one.
    EXPECT_FALSE(UserConfig::isFloatWindowMinimized());

    play.StopPlaying();
    EXPECT_FALSE(ball->isVisible());
    EXPECT_FALSE(ball->model()->minimized());
    EXPECT_FALSE(ball->model()->gameRunning());
    EXPECT_EQ(keys.watchedCount(), 0);
}

}

namespace {

TEST_F(Coordinator, GamesTalkKeyMutesTheCompanionWhileHeldUnlessTheUserHadMuted)
{
    play.beginSession(QStringLiteral("game-5"));
    play.SetPlaying(true);
    // The key of another game than the one being played must not mute anything.
    emit keys.gameMicKeyPressed(QStringLiteral("game-4"));
    EXPECT_FALSE(coordinator.micMuted());
    emit keys.gameMicKeyPressed(QStringLiteral("game-5"));
    EXPECT_TRUE(coordinator.micMuted());
    // The key made this mute, so its release takes it back.
    emit keys.gameMicKeyReleased(QStringLiteral("game-5"));
    EXPECT_FALSE(coordinator.micMuted());

    // A mute of the user's own stays after the key.
    coordinator.SetMicMuted(true);
    // Already muted by the user, so the key changes nothing, and its release must not open the
    // microphone.
    emit keys.gameMicKeyPressed(QStringLiteral("game-5"));
    emit keys.gameMicKeyReleased(QStringLiteral("game-5"));
    EXPECT_TRUE(coordinator.micMuted());
    play.StopPlaying();
    // The end of play clears even the user's own mute.
    EXPECT_FALSE(coordinator.micMuted());
}

}

namespace {

TEST(CoordinatorPlacement, CharacterStarts120FromTheLeftAnd121AboveTheBottomInEachStyle)
{
    for (const auto style : {UserConfig::PetStyle::Live2D, UserConfig::PetStyle::Comic}) {
        // The style is stored for a user, and the coordinator builds its ball from it, so user and
        // style are both set before the coordinator is made.
        UserConfig::setUserId(QStringLiteral("placement-user"));
        UserConfig::setPetStyle(style);
        OwnPlay own;
        FloatWindowCoordinator coordinator({}, own.session, own.keys, own.agents, own.callVolume,
                                           nullptr);
        VyrPopupBall* ball = coordinator.ball();
        const QWidget* content = ball->expandedAvatarContentWidget();
        // The content widget lies inside the ball: its corner is mapped to the ball and then moved
        // by the ball's position to get screen coordinates.
        const QRect shown(content->mapTo(ball, QPoint()) + ball->pos(), content->size());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // At a scale of 1 the left gap is 120 and the bottom gap 121; at 1.5 they are 180 and 181.
        // Both bottom() values name the last row inside their rectangle, so their difference is
        // the true gap.
        const int margin = qRound(120 * ball->scale());
        EXPECT_EQ(shown.left() - available.left(), margin) << int(style);
        EXPECT_EQ(available.bottom() - shown.bottom(), margin + 1) << int(style);
        UserConfig::setUserId({});
    }
}

}

namespace {

TEST_F(Coordinator, PlayToggleWithoutARunningGameTellsTheUserAndEndsTheLaunch)
{
    QSignalSpy launch(&play, &lumiaro::buddy::BuddyPlayStatus::playLaunchStateChanged);
    emit ball->playToggleByHotkey();
    // The false is what frees a play button left pending by the toggle; without it the button
    // would wait for a launch that never comes.
    ASSERT_EQ(launch.count(), 1);
    EXPECT_FALSE(launch.at(0).at(0).toBool());
    EXPECT_FALSE(play.playing());
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), QString::fromUtf8("请先启动游戏哦"));
}

TEST_F(Coordinator, EndingPlayWhileInACallEndsItOnceThoughTheCallsEndEndsPlayToo)
{
    testing_support::LogCapture log;
    // The call's end reaches the coordinator as the chat page's would.
    QObject::connect(ball->model(), &lumiaro::PopupBallModel::callActiveChanged, &coordinator,
                     &FloatWindowCoordinator::onCallActiveChanged);
    play.beginSession(QStringLiteral("31"));
    play.SetPlaying(true);
    ball->setCallActive(true);
    coordinator.endPlayFromFloat();
    EXPECT_FALSE(play.playing());
    EXPECT_FALSE(ball->model()->callActive());
    // endPlayFromFloat ends the call, and through the connection above the end of the call asks
    // for the end of play again. The second request has to find nothing left to do, hence one log
    // line and one cue.
    EXPECT_EQ(log.count("悬浮球结束陪玩"), 1);
    EXPECT_EQ(log.count("Playing cue: game_end"), 1);
}

TEST_F(Coordinator, TheFullScreenWatchEndsWithThePlayedGameEvenWhenPlayEndedFirst)
{
    play.beginSession(QStringLiteral("32"));
    play.SetPlaying(true);
    ASSERT_TRUE(coordinator.fullscreenDetector()->running());
    // The page ends the session before the stop reaches the float window.
    play.StopPlaying();
    // Play is over by now; a handler that acted only on running play would leave the detector
    // polling for a game that is gone.
    coordinator.OnGameProcessStopped(QStringLiteral("32"));
    EXPECT_FALSE(coordinator.fullscreenDetector()->running());
}

// The detector's word reaches the coordinator, which keeps the ball out of a full-screen game's
// way and brings it back after as the switch says.
TEST_F(Coordinator, TheDetectorsFullScreenHidesTheBallAndItsEndBringsItBackWhenTheSwitchIsOn)
{
    // Neither round has a game in play, so the stored switch alone decides whether the ball comes
    // back.
    const struct {
        const char* what;
        bool switchOn;
        bool back;
    } cases[] = {{"switch on", true, true}, {"switch off, no play", false, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        UserConfig::setFloatWindowVisible(each.switchOn);
        // Shows the ball at once, with no pause, and leaves the stored switch as it was; otherwise
        // the second round would find it on and bring the ball back.
        coordinator.applyPopupBallVisible(true, QStringLiteral("test"));
        ASSERT_TRUE(ball->isVisible());
        emit coordinator.fullscreenDetector()->fullscreenWindowChanged(true);
        EXPECT_FALSE(ball->isVisible());
        emit coordinator.fullscreenDetector()->fullscreenWindowChanged(false);
        EXPECT_EQ(ball->isVisible(), each.back);
    }
}

TEST_F(Coordinator, TheFullScreenWatchFollowsTheGamesWindowThatItsTitleNames)
{
    constexpr int kGameId = 35;
    // The process id in the name keeps test runs side by side from finding each other's fake
    // games.
    const std::string exe = "watched-game-" + std::to_string(::getpid()) + ".exe";
    test::FakeGame launcher({.windowsPath = "C:\\Games\\" + exe, .title = "Launcher"});
    // Both fakes run the same image, so the process name matches twice and only the title tells
    // the game's window from the launcher's.
    test::FakeGame game({.windowsPath = "C:\\Games\\" + exe, .title = "Counter-Strike 2"});
    lumiaro::vision::GameWindowRule rule;
    rule.name = "watched";
    rule.gameId = kGameId;
    rule.processNames = {QByteArray::fromStdString(exe)};
    // Given in lower case and without the number, yet it has to match "Counter-Strike 2": titles
    // are compared by part and without regard to case.
    rule.windowTitles = {"counter-strike"};
    // The rule is captured by value, so the source stays usable whenever the detector asks for it.
    lumiaro::vision::setGameRulesSource([rule] { return QList{rule}; });
    testing_support::LogCapture log;
    QSignalSpy windows(coordinator.fullscreenDetector(),
                       &lumiaro::FullscreenWindowDetector::gameWindowChanged);

    play.beginSession(QString::number(kGameId));
    play.SetPlaying(true);
    // The window is looked for while events are processed, not inside SetPlaying, so the case
    // waits for the first announcement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows.isEmpty(); }, kWaitMs));
    const auto chosen = platform::WindowHandle(windows.first().first().toULongLong());
    std::string title;
    for (const platform::OtherWindow& window : platform::topLevelWindows())
        if (window.handle == chosen)
            title = window.title;
    EXPECT_EQ(title, "Counter-Strike 2");
    EXPECT_GE(log.count("FindGameWindow 命中: game=\"watched\", game_id=35"), 1);
    play.StopPlaying();
    // The source is shared by the whole process; left in place it would offer this rule to later
    // cases.
    lumiaro::vision::setGameRulesSource({});
}

// A character chosen and stored anywhere reaches the float window: its materials are handed
// on, and during play the new character gets its own game-in report.
TEST_F(Coordinator, AStoredCharacterBecomesTheFloatWindowsAndDuringPlayGetsItsOwnGameIn)
{
    testing_support::LogCapture log;
    // Nothing is called on the coordinator: storing the character is enough for the news to reach
    // it.
    ASSERT_TRUE(UserConfig::setCurrentAgentId(QStringLiteral("agent-idle")));
    EXPECT_EQ(log.count("notifyCurrentAgentIdChanged:  agent_id='agent-idle'"), 1);
    EXPECT_EQ(log.count("onCurrentAgentIdChanged: agent_id='agent-idle'"), 1);
    EXPECT_EQ(log.count("GAME_START"), 0);

    play.beginSession(QStringLiteral("36"));
    play.SetPlaying(true);
    // Without a main window the report cannot be sent, and the line saying so is the trace each
    // game-in leaves. The start of play may have written some, so the change of character is
    // measured against this count.
    const int gameIns = log.count("skip GAME_START report: mainWindow unavailable");
    ASSERT_TRUE(UserConfig::setCurrentAgentId(QStringLiteral("agent-playing")));
    EXPECT_EQ(log.count("onCurrentAgentIdChanged: agent_id='agent-playing'"), 1);
    EXPECT_EQ(log.count("skip GAME_START report: mainWindow unavailable"), gameIns + 1);
    play.StopPlaying();
    UserConfig::setCurrentAgentId({});
}

TEST_F(Coordinator, AnotherGamesStopLeavesPlayAndItsWatchAlone)
{
    play.beginSession(QStringLiteral("33"));
    play.SetPlaying(true);
    // A stop counts only for its own game: 34 is not the 33 being played, so neither play nor its
    // full-screen watch may end.
    coordinator.OnGameProcessStopped(QStringLiteral("34"));
    EXPECT_TRUE(play.playing());
    EXPECT_TRUE(coordinator.fullscreenDetector()->running());
    play.StopPlaying();
}

}

namespace {

// The bound room's voices reach the ball through the coordinator, and no longer once the room is
// let go.
TEST_F(Coordinator, TheBoundRoomsVoicesReachTheBallUntilTheRoomIsLetGo)
{
    using lumiaro::SpeakingState;
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    coordinator.bindRoom(&room);
    // One loud sample makes the user the speaker. With none following, the state falls back to
    // idle by itself, which the wait below expects.
    emit room.userVoiceAmplitudeChanged(0.2);
    EXPECT_EQ(ball->speakingState(), SpeakingState::UserSpeaking);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ball->speakingState() == SpeakingState::Idle; }, kWaitMs));

    coordinator.bindRoom(nullptr);
    // The same sample as before, now from a room that is no longer bound, must leave the ball
    // idle.
    emit room.userVoiceAmplitudeChanged(0.2);
    EXPECT_EQ(ball->speakingState(), SpeakingState::Idle);
}

TEST_F(Coordinator, TheUsersVoiceDrivesTheBallsSpeakingStateAndOnlyTheBallsRoundsItsSpeech)
{
    using lumiaro::SpeakingState;
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id("agent-float");
    auto page = std::make_unique<lumiaro::ChatMainPage>(info, &room, nullptr);
    coordinator.bindRoom(&room);
    coordinator.ConnectChatMainWindowToFloatBall(page.get());
    // Too quiet to count as speech, so the ball stays idle; 0.2 is loud enough.
    coordinator.onUserVoiceAmplitude(0.005);
    EXPECT_EQ(ball->speakingState(), SpeakingState::Idle);
    coordinator.onUserVoiceAmplitude(0.2);
    EXPECT_EQ(ball->speakingState(), SpeakingState::UserSpeaking);
    // Neither a replayed bubble nor the reply to words typed elsewhere is speech of the ball.
    testing_support::LogCapture log;
    // Two starts, two reasons to drop them: false is a replayed bubble and true a reply to a round
    // that is not the ball's. Each leaves its own filter line, and the user stays the speaker.
    emit page->ttsPlaybackStarted(false);
    emit page->ttsPlaybackStarted(true);
    EXPECT_EQ(log.count("ttsPlaybackStarted 过滤: 非流式 TTS（气泡回放），不驱动浮球动画"), 1);
    EXPECT_EQ(log.count("ttsPlaybackStarted 过滤: 语音通话或(非浮窗或AudioOnly回合)"), 1);
    EXPECT_EQ(ball->speakingState(), SpeakingState::UserSpeaking);
    // 300 ms after the user's last loud sample the ball is idle again.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ball->speakingState() == SpeakingState::Idle; }, kWaitMs));
    coordinator.ConnectChatMainWindowToFloatBall(nullptr);
    coordinator.bindRoom(nullptr);
}

// The start and end of the character's spoken replies reach the ball through the bound page, the
// room's own included, and neither from a page let go nor from a room without a page.
TEST_F(Coordinator, SpokenRepliesReachTheBallThroughTheBoundPageOnly)
{
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id("agent-float");
    auto page = std::make_unique<lumiaro::ChatMainPage>(info, &room, nullptr);
    coordinator.bindRoom(&room);
    const std::string replayed = "ttsPlaybackStarted 过滤: 非流式 TTS（气泡回放），不驱动浮球动画";
    {
        // Without a page the room's replies do not reach the ball.
        testing_support::LogCapture log;
        // The log tells whether the signal got through: had it reached the ball's handler, false
        // would have left the line about a replay.
        emit room.voiceReplyStarted(false);
        // Set by hand so that there is something to end: a finish that got through would write
        // "setBotSpeaking: 0".
        ball->setBotSpeaking(true);
        emit room.voiceReplyFinished();
        EXPECT_EQ(log.count(replayed), 0);
        EXPECT_EQ(log.count("setBotSpeaking: 0"), 0);
    }
    coordinator.ConnectChatMainWindowToFloatBall(page.get());
    {
        testing_support::LogCapture log;
        emit page->ttsPlaybackStarted(false);
        emit room.voiceReplyStarted(false);
        // One line from the page's own signal and one from the room's, which the page passes on.
        EXPECT_EQ(log.count(replayed), 2);
        emit page->ttsPlaybackFinished();
        EXPECT_EQ(log.count("setBotSpeaking: 0"), 1);
        // Raised again so that the room's finish also has a speaking character to end; the count
        // then goes from 1 to 2.
        ball->setBotSpeaking(true);
        emit room.voiceReplyFinished();
        EXPECT_EQ(log.count("setBotSpeaking: 0"), 2);
    }
    coordinator.ConnectChatMainWindowToFloatBall(nullptr);
    {
        testing_support::LogCapture log;
        // The page still exists but is no longer bound, so its finish must leave this speaking
        // state alone.
        ball->setBotSpeaking(true);
        emit page->ttsPlaybackStarted(false);
        emit page->ttsPlaybackFinished();
        EXPECT_EQ(log.count(replayed), 0);
        EXPECT_EQ(log.count("setBotSpeaking: 0"), 0);
    }
    ball->setBotSpeaking(false);
    coordinator.bindRoom(nullptr);
}

}

namespace {

TEST_F(Coordinator, AStartOfTheGameBeingPlayedIsSkippedAndStartsNoSecondSession)
{
    testing_support::LogCapture log;
    play.beginSession(QStringLiteral("40"));
    play.SetPlaying(true);
    // Kept to compare with afterwards, since a second session would come with an id of its own.
    const QString session = play.gameSessionId();
    // A game can be detected after play with it has begun; the repeated start has to be recognised
    // by its id and dropped, leaving only the line that says so.
    coordinator.OnGameProcessStarted(QStringLiteral("40"), lumiaro::kGameInDetected);
    EXPECT_EQ(log.count("OnGameProcessStarted 重复调用被跳过: game_id=40, method=3"), 1);
    EXPECT_EQ(log.count("phase=detected"), 0);
    EXPECT_EQ(play.gameSessionId(), session);
    play.StopPlaying();
}

TEST_F(Coordinator, AStartAnsweredForAnotherGameLeavesThePagesWaitForItsOwnGame)
{
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id("agent-float");
    auto page = std::make_unique<lumiaro::ChatMainPage>(info, &room, nullptr);
    coordinator.ConnectChatMainWindowToFloatBall(page.get());
    lumiaro::PlayFlow* flow = page->playFlow();
    flow->setEnvironment({.session = &session});
    // The output has not been probed yet, so the page waits for game 40.
    audio.probingNow = true;
    // Starts the page's loading state, which lasts while the flow waits for the audio output.
    flow->requestAutoPlay(QStringLiteral("40"), true);
    ASSERT_TRUE(flow->loadingActive());
    play.beginSession(QStringLiteral("40"));
    play.SetPlaying(true);
    session.setAudioOutput({[] { return false; }, [] { return false; }});

    testing_support::LogCapture log;
    // The start is answered for game 41 while 40 is being played. The report is skipped, and the
    // answer must not be taken as the end of the wait for 40: the flow goes on waiting and
    // loading.
    coordinator.OnGameProcessStarted(QStringLiteral("41"), lumiaro::kGameInDetected);
    EXPECT_EQ(log.count("gameIn 跳过: 真实陪玩游戏已变更 (当前陪玩=40, 请求=41)"), 1);
    EXPECT_TRUE(flow->waitingForAudio());
    EXPECT_TRUE(flow->loadingActive());
    EXPECT_EQ(log.count("wait_end"), 0);

    play.StopPlaying();
    play.SetPlaying(false);
    // Let go before the page is destroyed on the next line, so that the coordinator is not left
    // with a page that is gone.
    coordinator.ConnectChatMainWindowToFloatBall(nullptr);
    page.reset();
}

}

namespace {

TEST_F(Coordinator, EveryMuteReachesTheMiniMenusMicrophone)
{
    FloatMiniMenuViewModel* menu = coordinator.miniMenu()->viewModel();
    ASSERT_TRUE(menu);
    coordinator.SetMicMuted(true);
    EXPECT_TRUE(menu->micMuted());
    play.beginSession(QStringLiteral("game-6"));
    play.SetPlaying(true);
    // Opened again so that the mute to come is the key's alone; over a mute of the user's own, the
    // release would leave the microphone closed.
    coordinator.SetMicMuted(false);
    emit keys.gameMicKeyPressed(QStringLiteral("game-6"));
    EXPECT_TRUE(menu->micMuted());
    emit keys.gameMicKeyReleased(QStringLiteral("game-6"));
    EXPECT_FALSE(menu->micMuted());
    play.StopPlaying();
}

// The mini menu's microphone shows the bound room's: a mute of the room before does not stay on
// show over a room whose microphone is open.
TEST_F(Coordinator, TheMiniMenusMicrophoneFollowsTheRoomBound)
{
    FloatMiniMenuViewModel* menu = coordinator.miniMenu()->viewModel();
    ASSERT_TRUE(menu);
    lumiaro::ChatRoomViewModel first(nullptr, play, callVolume, globalVolume, nullptr);
    lumiaro::ChatRoomViewModel second(nullptr, play, callVolume, globalVolume, nullptr);
    coordinator.bindRoom(&first);
    // The mute goes to the bound room as well as to the menu, which is what lets it come back with
    // that room later.
    coordinator.SetMicMuted(true);
    ASSERT_TRUE(first.isMicMuted());
    ASSERT_TRUE(menu->micMuted());
    coordinator.bindRoom(&second);
    EXPECT_FALSE(menu->micMuted());
    EXPECT_FALSE(coordinator.micMuted());
    // Each room keeps its own microphone state: the second came in open, and binding the first
    // again brings its mute back.
    coordinator.bindRoom(&first);
    EXPECT_TRUE(menu->micMuted());
    coordinator.bindRoom(nullptr);
}

TEST_F(Coordinator, TheDockedBallNamesWhoSpeaksAndTheOpenOneShowsTheTextInItsInput)
{
    nexo::qz::common::AgentInfo agent;
    agent.set_agent_id("agent-names");
    agent.set_name("澜屿");
    // Put into the cache by hand so that the character's name can be found without asking a
    // service.
    agents.updateCache(agent);
    UserConfig::setCurrentAgentId(QStringLiteral("agent-names"));
    lumiaro::ChatRoomViewModel room(nullptr, play, callVolume, globalVolume, nullptr);
    coordinator.bindRoom(&room);
    // A child's isVisible() is true only while its ancestors are shown too, so the speech labels
    // below can be checked only with the ball on the screen.
    coordinator.applyPopupBallVisible(true, QStringLiteral("test"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ball));

    // Open: the text, emoticon placeholders included, takes the input.
    nexo::qz::common::TextMsgContent reply;
    reply.set_text("hi [smile]");
    (*reply.mutable_emoticon_map())["[smile]"].set_icon_url("https://emoticons.invalid/smile.png");
    emit room.floatTextUpdated(reply, true);
    EXPECT_EQ(static_cast<QTextEdit*>(ball->chatInput())->toPlainText(), "hi [smile]");

    // Docked: the character's bubble carries its name; nothing shows in the input.
    ball->setMinimizedTransient(true);
    reply.set_text("welcome back");
    emit room.floatTextUpdated(reply, true);
    // The character speaks in the lower slot and the user in the upper one.
    const lumiaro::PopupMiniBotView* bot = ball->miniBotView(lumiaro::SpeechSlot::Lower);
    ASSERT_TRUE(bot);
    EXPECT_TRUE(bot->speechLabel()->isVisible());
    // The name comes from the cached agent and is joined to the text by a full-width colon.
    EXPECT_EQ(bot->speechLabel()->text(), QString::fromUtf8("澜屿：welcome back"));

    // The user's own line, spoken while the character is quiet.
    nexo::qz::common::TextMsgContent said;
    said.set_text("me too");
    emit room.floatTextUpdated(said, false);
    const lumiaro::PopupMiniBotView* user = ball->miniBotView(lumiaro::SpeechSlot::Upper);
    EXPECT_TRUE(user->speechLabel()->isVisible());
    // Only the end is compared, which leaves open what stands before the user's words.
    EXPECT_TRUE(user->speechLabel()->text().endsWith(QStringLiteral("me too")));
    coordinator.bindRoom(nullptr);
    UserConfig::setCurrentAgentId({});
}

}

namespace {

TEST_F(Coordinator, TheBallsVoiceChangerAndMouthButtonsAreCountedAsTheirCardItems)
{
    testing_support::LogCapture log;
    emit ball->endVoiceChangeBtnClicked();
    emit ball->mouthCloseBtnClicked();
    // The comma closes the number, so that item 1 is not also found in ids such as 10 or 12.
    EXPECT_EQ(log.count("click card_item item_id=1,"), 1);
    EXPECT_EQ(log.count("click card_item item_id=2,"), 1);
}

}

namespace {

TEST_F(Coordinator, PlayEndsOnceWithTheMainWindow)
{
    testing_support::LogCapture log;
    play.beginSession(QStringLiteral("41"));
    play.SetPlaying(true);
    ASSERT_TRUE(ball->model()->gameRunning());
    // Nothing stops play beforehand: the end of the main window has to do it, and take the session
    // id, the ball's game state and its visibility along.
    coordinator.onMainWindowDestroyed();
    EXPECT_FALSE(play.playing());
    EXPECT_TRUE(play.gameSessionId().isEmpty());
    EXPECT_FALSE(ball->model()->gameRunning());
    EXPECT_FALSE(ball->isVisible());
    // The line is written as the session id is cleared; a second one would mean that play was
    // stopped twice on the way.
    EXPECT_EQ(log.count("game_sessionid 清空"), 1);
}

}

namespace {

/// A coordinator made while none of the program's windows is on the screen, as at the start.
class BuiltLater : public testing::Test {
protected:
    BuiltLater()
    {
        // The user is set and the switch turned off before the coordinator is made, so that
        // nothing asks for the ball at its start.
        UserConfig::setUserId(currentTestUser());
        UserConfig::setFloatWindowVisible(false);
        // A window still open from an earlier case would pass for the first page and let the build
        // begin too soon.
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        coordinator = std::make_unique<FloatWindowCoordinator>(
            lumiaro::FloatWindowHostCallbacks{}, session, keys, agents, callVolume, nullptr);
        // Registered while there is no ball, so the waiter has to be kept and run by the build.
        coordinator->whenBallBuilt(coordinator.get(), [this](VyrPopupBall* ball) {
            ++early_waiters;
            early_ball = ball;
        });
        builds =
            std::make_unique<QSignalSpy>(coordinator.get(), &FloatWindowCoordinator::ballBuilt);
    }
    ~BuiltLater() override
    {
        // The coordinator goes first, while its user is still set. The switch is then put back
        // before the sign-out, because it is stored for that user.
        coordinator.reset();
        UserConfig::setFloatWindowVisible(false);
        UserConfig::setUserId({});
    }

    /// The first page: a window of the user's, shown and painted.
    void showFirstPage()
    {
        page.resize(320, 240);
        page.show();
        // A failing assertion returns only from this helper; the case that called it runs on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    HotkeyManager keys;
    AgentInfoManager agents;
    lumiaro::CallModeVolumeService callVolume;
    QWidget page;
    // Declared after the services it refers to. The destructor resets it by hand as well, ahead of
    // the members.
    std::unique_ptr<FloatWindowCoordinator> coordinator;
    std::unique_ptr<QSignalSpy> builds;
    int early_waiters = 0;
    VyrPopupBall* early_ball = nullptr;
};

TEST_F(BuiltLater, TheHiddenBallAndItsMenuComeAfterTheFirstPageWithTheHotkeysReachingThem)
{
    // None of these calls may build the ball: a character to warm up, the switch turned off, and a
    // login with the switch off can all wait.
    coordinator->PrewarmFloatLive2D(QStringLiteral("agent-later"));
    QSignalSpy announced(coordinator.get(), &FloatWindowCoordinator::floatWindowVisibleChanged);
    coordinator->applyFloatWindowVisible(false, QStringLiteral("floatSwitch"));
    coordinator->ShowFloatWindowAfterLogin();
    QTest::qWait(50); // Time for a build, which must wait for the first page.
    EXPECT_EQ(coordinator->builtBall(), nullptr);
    EXPECT_EQ(builds->count(), 0);
    // The switch is announced even though there is no ball for it to act on yet.
    EXPECT_EQ(announced.count(), 1);

    showFirstPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds->count() == 1; }, kWaitMs));
    VyrPopupBall* ball = coordinator->builtBall();
    ASSERT_TRUE(ball);
    // The waiter from the fixture's constructor got this very ball and ran once.
    EXPECT_EQ(early_ball, ball);
    EXPECT_EQ(early_waiters, 1);
    EXPECT_FALSE(ball->isVisible());
    ASSERT_TRUE(coordinator->miniMenu());
    EXPECT_TRUE(ball->embeddedMiniMenu());

    // The keys and the menu's microphone reach what was built.
    QSignalSpy pressed(ball, &VyrPopupBall::pressVoicePressed);
    emit keys.pressVoiceHotkeyPressed();
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(coordinator->hotkeys()->pressTalkActive());
    emit keys.pressVoiceHotkeyReleased();
    coordinator->SetMicMuted(true);
    EXPECT_TRUE(coordinator->miniMenu()->viewModel()->micMuted());

    // The switch turned on shows it after its pause.
    coordinator->applyFloatWindowVisible(true, QStringLiteral("floatSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ball->isVisible(); }, kWaitMs));
    // Showing the ball uses the one already built.
    EXPECT_EQ(builds->count(), 1);
}

TEST_F(BuiltLater, APlayLaunchUnderWayBeforeTheBuildLeavesTheMenusPlayButtonPending)
{
    // Sent while there is no ball to tell, so the launch has to be remembered until the build
    // hands it on.
    emit play.playLaunchStateChanged(true);
    EXPECT_EQ(coordinator->builtBall(), nullptr);
    showFirstPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return builds->count() == 1; }, kWaitMs));
    PopupMiniMenuBar* bar = coordinator->builtBall()->embeddedMiniMenu();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->playButtonPending());
    EXPECT_FALSE(bar->playButton()->isEnabled());
    // The bar exists now, so the end of the launch reaches it directly and frees the button.
    emit play.playLaunchStateChanged(false);
    EXPECT_FALSE(bar->playButtonPending());

    // A launch that was over before the build leaves nothing behind.
    coordinator = std::make_unique<FloatWindowCoordinator>(
        lumiaro::FloatWindowHostCallbacks{}, session, keys, agents, callVolume, nullptr);
    emit play.playLaunchStateChanged(true);
    emit play.playLaunchStateChanged(false);
    // No wait is needed here: ball() builds at once, and of the launch only its end, the last
    // word, counts.
    ASSERT_TRUE(coordinator->ball());
    EXPECT_FALSE(coordinator->ball()->embeddedMiniMenu()->playButtonPending());
}

TEST_F(BuiltLater, TheStartsNotSignedInLineIsWrittenAsTheCoordinatorStartsNotAsTheBallIsBuilt)
{
    const std::string line = "— 未登录, 暂不展示悬浮窗";
    // Opened after the fixture made its own coordinator, so only the line of the one made below is
    // counted.
    testing_support::LogCapture log;
    coordinator = std::make_unique<FloatWindowCoordinator>(
        lumiaro::FloatWindowHostCallbacks{}, session, keys, agents, callVolume, nullptr);
    EXPECT_EQ(log.count(line), 1);
    coordinator->ShowFloatWindowAfterLogin();
    ASSERT_TRUE(coordinator->ball());
    // Still one: neither the login with the switch off nor the build of the ball may write the
    // line again.
    EXPECT_EQ(log.count(line), 1);
}

TEST_F(BuiltLater, WhatNeedsTheBallEarlierBuildsItThenAndOnlyOnce)
{
    // A need that builds the ball at once, and whether that need also brings it on the screen.
    struct Case {
        const char* name;
        std::function<void(FloatWindowCoordinator&)> need;
        bool shows;
    };
    const Case cases[] = {
        {"switch on",
         [](FloatWindowCoordinator& c) {
             c.applyFloatWindowVisible(true, QStringLiteral("floatSwitch"));
         },
         true},
        {"signed in with the switch on",
         [](FloatWindowCoordinator& c) {
             UserConfig::setFloatWindowVisible(true);
             c.ShowFloatWindowAfterLogin();
         },
         true},
        {"hotkey", [this](FloatWindowCoordinator&) { emit keys.voiceCallHotkeyTriggered(); },
         false},
    };
    for (const Case& wanted : cases) {
        SCOPED_TRACE(wanted.name);
        // The second row turns the switch on, so it is put back before each new coordinator is
        // made.
        UserConfig::setFloatWindowVisible(false);
        coordinator = std::make_unique<FloatWindowCoordinator>(
            lumiaro::FloatWindowHostCallbacks{}, session, keys, agents, callVolume, nullptr);
        int waiters = 0;
        coordinator->whenBallBuilt(coordinator.get(), [&](VyrPopupBall*) { ++waiters; });
        QSignalSpy built(coordinator.get(), &FloatWindowCoordinator::ballBuilt);
        wanted.need(*coordinator);
        // Checked with no event loop run since the need arose: the build has to happen inside the
        // call itself.
        ASSERT_EQ(built.count(), 1);
        VyrPopupBall* ball = coordinator->builtBall();
        ASSERT_TRUE(ball);
        EXPECT_EQ(waiters, 1);
        // A ball that must stay hidden uses its whole wait up, so that row gets 400 ms in place of
        // the 3000.
        EXPECT_EQ(QTest::qWaitFor([&] { return ball->isVisible(); }, wanted.shows ? kWaitMs : 400),
                  wanted.shows);
        // Shown in the first round and left open for the rest. The page is what would set off the
        // delayed build, which now has to find the ball already there.
        if (!page.isVisible())
            showFirstPage();
        QTest::qWait(50); // Time for a second build, which must not come.
        EXPECT_EQ(built.count(), 1);
        EXPECT_EQ(coordinator->ball(), ball);
        EXPECT_EQ(waiters, 1);
        // A late waiter runs at once, with the same ball.
        VyrPopupBall* late = nullptr;
        coordinator->whenBallBuilt(coordinator.get(), [&](VyrPopupBall* now) { late = now; });
        EXPECT_EQ(late, ball);
        // The hotkey row started a call; it is ended so that the ball is not destroyed in the
        // middle of one.
        ball->setCallActive(false);
    }
}

}

namespace {

TEST_F(Coordinator, BothMenusPlayAreasFollowTheKnownGamesThePlaySessionTellsOf)
{
    using lumiaro::PlayAreaState;
    // Carries the process id, so that neither a real program nor a test run alongside matches the
    // name.
    const QString image = QStringLiteral("aster-%1.exe").arg(::getpid());
    nexo::qz::common::GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(4));
    info.set_game_name("星弧战域");
    // The game is recognised by its process name. With a process id of 812 the text reads
    // {"process_names": ["aster-812.exe"]}.
    info.set_operate_data(R"({"process_names": [")" + image.toStdString() + R"("]})");
    games.updateCache({info});
    // Minimized, the ball's menu gets its standalone bar beside the embedded one.
    coordinator.setMinimized();
    ASSERT_TRUE(coordinator.miniMenu()->miniMenu());
    const lumiaro::GamePlayAreaView* const areas[] = {
        ball->embeddedMiniMenu()->playArea(), coordinator.miniMenu()->miniMenu()->playArea()};
    // True only if both play areas exist and are in the given state, so a missing one fails the
    // check instead of being passed over.
    const auto statesAre = [&](PlayAreaState state) {
        for (const lumiaro::GamePlayAreaView* area : areas)
            if (!area || area->state() != state)
                return false;
        return true;
    };
    EXPECT_TRUE(statesAre(PlayAreaState::Idle));
    {
        // A process without a window is enough for the game to count as running. It lasts until
        // the end of this block, so the stop below is told when no such process is left.
        test::FakeGame game({.windowsPath = "C:\\Games\\" + image.toStdString(), .window = false});
        emit session.gameProcessStateChanged(QStringLiteral("4"), true);
        EXPECT_TRUE(statesAre(PlayAreaState::GameRunning));
    }
    emit session.gameProcessStateChanged(QStringLiteral("4"), false);
    EXPECT_TRUE(statesAre(PlayAreaState::Idle));
    // The list of known games is shared by the process; emptied so that later cases do not meet
    // this one.
    lumiaro::game::SetGameList({});
}

}
