/*
 * Checks the play area view: its layout, its state, its start button and its microphone button.
 * State reaches the view from BuddyPlayStatus, from the play session, from direct calls such as
 * download progress, and from rescans of running processes. Clicks leave it only as signals, so
 * the tests play the host that answers them. The fixture covers the full-size view; the compact
 * tests build their own with a parent widget, a scale of 1 and fake games where processes matter.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "chat/mainpage/play/PlayAreaMicSource.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "game/PlaySession.h"
#include "game/PlayState.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/detect/StartProcessList.h"
#include "proto/e_common.pb.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/icons/HiDpiIcon.h"

#include "support/LogCapture.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/desktop/DesktopShot.h"
#include "support/desktop/RealPointer.h"
#include "support/game/FakeGame.h"
#include "support/server/Wait.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

using namespace lumiaro;
using lumiaro::buddy::BuddyPlayStatus;

namespace {

/// The view as the games card holds it: 400 × 76 at scale 1 with a band of 40 and 40.
class PlayArea : public testing::Test {
protected:
    PlayArea()
    {
        view.setProcessStateSource(&session);
        // Fixes the scale so that the pixel rectangles asserted below don't depend on the screen
        // the tests run on.
        view.setScaleOverride(1.0);
        view.setAlignBand(40, 40);
        view.setGeometry(0, 0, 400, 76);
        view.relayout();
        // As large as the chat page: the hint bubble takes the scale of the window it shows in.
        host.resize(1280, 720);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    // Ends play while the view and the session still exist, since members are destroyed only after
    // this body.
    ~PlayArea() override { play.StopPlaying(); }

    BuddyPlayStatus play;
    QWidget host;
    game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    PlaySession session{play, games, audioOutput};
    lumiaro::CallModeVolumeService callVolume;
    // A child of host but also a member, so it must be declared after host: it is then destroyed
    // first and detaches itself, and host never tries to delete it.
    GamePlayAreaView view{play, games, callVolume, &host};
};

}

TEST_F(PlayArea, IdleShowsOnlyTheStartButtonAndTheHint)
{
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
    EXPECT_TRUE(view.pillRect().isNull());
    // The button ends at the band's right edge: 277 + 83 = 360, which is the width 400 less the
    // band's 40.
    EXPECT_EQ(view.stateButton()->geometry(), QRect(277, 35, 83, 30));
    EXPECT_FALSE(view.countdown()->isVisible());
    EXPECT_EQ(view.desiredWidth(), 0);
}

TEST_F(PlayArea, PlayingFillsTheBandWithThePlayTime)
{
    QSignalSpy states(&view, &GamePlayAreaView::playAreaStateChanged);
    // Names the game before play is switched on; the two calls together must give a single state
    // change.
    play.beginSession("1");
    play.SetPlaying(true);
    EXPECT_EQ(view.state(), PlayAreaState::Playing);
    ASSERT_EQ(states.count(), 1);
    // The pill spans the band, 400 - 40 - 40 = 320 wide. Its centre is at 31 + 19 = 50, the same
    // height as the centres of the button (37 + 13) and the countdown (39 + 11).
    EXPECT_EQ(view.pillRect(), QRect(40, 31, 320, 38));
    EXPECT_EQ(view.stateButton()->geometry(), QRect(278, 37, 76, 26));
    EXPECT_EQ(view.countdown()->geometry(), QRect(86, 39, 168, 22));
    EXPECT_EQ(view.countdown()->text(), "00:00:00");
    EXPECT_EQ(view.desiredWidth(), 268);
    // The picture is taken only when the variable is set; 3725 seconds is 1 hour, 2 minutes and 5
    // seconds.
    if (!qEnvironmentVariableIsEmpty("LUMIARO_SCREENSHOT_DIR")) {
        view.onTimerTicked(3725, "01:02:05");
        test::saveDesktopShot("play_area_playing.png");
    }

    // Progress takes over the countdown's text during play, and ticks must not overwrite it until
    // the download reports that it has finished.
    view.onResourceDownloadProgress(1, 42, false);
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...42%");
    view.onTimerTicked(5, "00:00:05");
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...42%");
    view.onResourceDownloadProgress(1, 100, true);
    // The text handed over is deliberately useless: the label must come from the seconds, 5 giving
    // "00:00:05".
    view.onTimerTicked(5, "ignored");
    EXPECT_EQ(view.countdown()->text(), "00:00:05");
}

TEST_F(PlayArea, DownloadingIsAStateOfItsOwnUntilItFinishes)
{
    // Without play under way, an unfinished download gives the view a state of its own, and the
    // finished report returns it to Idle.
    view.onResourceDownloadProgress(1, 7, false);
    EXPECT_EQ(view.state(), PlayAreaState::ResourceDownloading);
    EXPECT_EQ(view.countdown()->text(), "陪玩资源下载中...7%");
    view.onResourceDownloadProgress(1, 100, true);
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
}

TEST_F(PlayArea, AStartClickWaitsDisabledUntilPlayAnswersOrTimeOut)
{
    testing_support::LogCapture log;
    QSignalSpy toggles(&view, &GamePlayAreaView::playToggleRequested);
    QTest::mouseClick(view.stateButton(), Qt::LeftButton);
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(view.pending());
    EXPECT_FALSE(view.stateButton()->isEnabled());
    // The click has already begun the wait, so the announced launch must not begin it again: the
    // entry is logged once for both.
    view.onPlayLaunchStateChanged(true);
    EXPECT_EQ(log.count("进入陪玩中间态"), 1);
    view.onPlayLaunchStateChanged(false);
    EXPECT_FALSE(view.pending());
    EXPECT_TRUE(view.stateButton()->isEnabled());
    EXPECT_EQ(log.count("退出陪玩中间态（reason=launch_aborted）"), 1);

    play.beginSession("1");
    play.SetPlaying(true);
    // A click during play asks to end it, so the signal goes out but the button doesn't enter the
    // waiting state.
    QTest::mouseClick(view.stateButton(), Qt::LeftButton);
    EXPECT_EQ(toggles.count(), 2);
    EXPECT_FALSE(view.pending());
}

TEST_F(PlayArea, ADoubleClickThatEndsPlayStartsNoNewOne)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    play.beginSession("1");
    play.SetPlaying(true);
    ASSERT_EQ(view.state(), PlayAreaState::Playing);
    // The host ends play at once, as the play session does for the ball's button.
    QSignalSpy toggles(&view, &GamePlayAreaView::playToggleRequested);
    // Ends play inside the signal, so the second press of the double click already meets a view
    // that is no longer playing. Without the view's guard it would count as a request to start.
    QObject::connect(&view, &GamePlayAreaView::playToggleRequested, &view, [&] {
        if (play.playing())
            play.StopPlaying();
    });
    RealPointer::returnToStart();
    RealPointer pointer;
    QPushButton* button = view.stateButton();
    pointer.doubleClickAt(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return !toggles.isEmpty(); }));
    // Leaves time for the second click to be delivered; checking right after the first signal
    // would miss a late second one.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_FALSE(view.pending()) << "no start was asked for";
}

TEST_F(PlayArea, WaitsFromTheAnnouncedLaunchToItsEndAsThePlaySessionTellsThem)
{
    testing_support::LogCapture log;
    // Only the announcement is emitted and no start is made, so the wait must come from the signal
    // alone.
    emit play.playLaunchStateChanged(true);
    EXPECT_TRUE(view.pending());
    // The record ends the launch only once the permission it asked for answers.
    session.stop(PlayOrigin::Hotkey);
    EXPECT_TRUE(view.pending());
    emit play.playLaunchStateChanged(false);
    EXPECT_FALSE(view.pending());

    // A start refused before the session heard of it frees the clicked button at once.
    QTest::mouseClick(view.stateButton(), Qt::LeftButton);
    EXPECT_TRUE(view.pending());
    play.emitPlayLaunchFinished();
    EXPECT_FALSE(view.pending());
    // Two waits were begun, one by the announcement and one by the click, and each must be logged
    // once on entry and once on release.
    EXPECT_EQ(log.count("退出陪玩中间态（reason=launch_aborted）"), 2);
    EXPECT_EQ(log.count("进入陪玩中间态"), 2);
}

TEST(PlayAreaCompact, FollowsTheKnownGamesThatStartAndEndAsTheApplicationTellsThem)
{
    // The process id in the name keeps the match to this run's fake game, even if another run of
    // the tests is active.
    const QString image = QStringLiteral("aster-%1.exe").arg(::getpid());
    nexo::qz::common::GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(4));
    info.set_game_name("星弧战域");
    // Builds the JSON the game list is read from, for example {"process_names": ["aster-123.exe"]}
    // for process id 123.
    info.set_operate_data(R"({"process_names": [")" + image.toStdString() + R"("]})");
    game::GameListManager games;
    games.updateCache({info});
    BuddyPlayStatus play;
    test::AudioOutputStandIn audioOutput;
    PlaySession events{play, games, audioOutput};
    QWidget host;
    lumiaro::CallModeVolumeService callVolume;
    // As the mini menu holds it, made before the game starts and told by nothing else.
    GamePlayAreaView view(play, games, callVolume, &host);
    view.setProcessStateSource(&events);
    view.setScaleOverride(1.0);
    view.setCompactMode(true);
    view.setGeometry(0, 0, 360, 42);
    ASSERT_EQ(view.state(), PlayAreaState::Idle);

    {
        // The fake game lives only inside this block, so it is gone before the stop is announced
        // and the view finds nothing running.
        test::FakeGame game({.windowsPath = "C:\\Games\\" + image.toStdString(), .window = false});
        events.onGameStarted("4");
        EXPECT_EQ(view.state(), PlayAreaState::GameRunning);
    }
    events.onGameStopped("4");
    EXPECT_EQ(view.state(), PlayAreaState::Idle);
    // Empties the shared game list, which outlives the local manager, so that later tests don't
    // find this game.
    game::SetGameList({});
}

TEST(PlayAreaCompact, ARescanOverManyGamesReadsTheProcessesOnceAndShowsTheOneThatRuns)
{
    constexpr int kGames = 60;
    const auto image = [](int id) {
        return QStringLiteral("game%1-%2.exe").arg(id).arg(::getpid());
    };
    std::vector<nexo::qz::common::GameInfo> list;
    // Gives each id from 1 to 60 its own image name, such as game60-123.exe, so exactly one entry
    // can match the process started below.
    for (int id = 1; id <= kGames; ++id) {
        nexo::qz::common::GameInfo info;
        info.set_game_id(nexo::qz::common::GameID(id));
        info.set_operate_data(R"({"process_names": [")" + image(id).toStdString() + R"("]})");
        list.push_back(info);
    }
    game::GameListManager games;
    games.updateCache(list);
    BuddyPlayStatus play;
    QWidget host;
    lumiaro::CallModeVolumeService callVolume;
    GamePlayAreaView view(play, games, callVolume, &host);
    ASSERT_EQ(view.state(), PlayAreaState::Idle);

    // The last game of the list runs, so a search that read the processes once per game would have
    // made many readings before finding it.
    test::FakeGame last(
        {.windowsPath = "C:\\Games\\" + image(kGames).toStdString(), .window = false});
    int readings = 0;
    {
        game::ProcessSnapshot::setReadStepForTesting([&readings] { ++readings; });
        // The hook holds a reference to the local counter, so it must be removed before that
        // counter goes out of scope, even if the block is left early.
        const auto unhook = qScopeGuard([] { game::ProcessSnapshot::setReadStepForTesting({}); });
        view.onGameListUpdated();
    }
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(view.state(), PlayAreaState::GameRunning);
    EXPECT_EQ(view.displayGameId(), QString::number(kGames));
    game::SetGameList({});
}

TEST(PlayAreaCompact, ARescanAnswersFromTheStartsReadingOnlyWhileItServes)
{
    const QString image = QStringLiteral("early-%1.exe").arg(::getpid());
    nexo::qz::common::GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(7));
    info.set_operate_data(R"({"process_names": [")" + image.toStdString() + R"("]})");
    game::GameListManager games;
    games.updateCache({info});
    BuddyPlayStatus play;
    QWidget host;
    lumiaro::CallModeVolumeService callVolume;
    GamePlayAreaView view(play, games, callVolume, &host);

    using namespace std::chrono_literals;
    // An hour is far longer than the test, so the reading can't run out by itself between the two
    // rescans.
    game::startprocesses::readAhead(1h);
    // Drops the reading on every way out, including a failed assertion, so that it doesn't serve
    // other tests.
    const auto unhold = qScopeGuard([] { game::startprocesses::letGo(); });
    // Done before the game starts, so the game is not in it.
    ASSERT_TRUE(game::startprocesses::runningProcesses().has_value());
    test::FakeGame early({.windowsPath = "C:\\Games\\" + image.toStdString(), .window = false});

    // The game already runs, but the reading held from before it started doesn't contain it, so
    // the view must stay Idle.
    view.onGameListUpdated();
    EXPECT_EQ(view.state(), PlayAreaState::Idle) << "a rescan while the start's reading serves";
    // What the monitor tells lets the reading go; the next rescan reads the processes anew.
    game::startprocesses::letGo();
    view.onGameListUpdated();
    EXPECT_EQ(view.state(), PlayAreaState::GameRunning);
    EXPECT_EQ(view.displayGameId(), "7");
    game::SetGameList({});
}

TEST(PlayAreaCompact, AViewBuiltDuringPlayFirstLogsItsStateAsTheInitialOne)
{
    BuddyPlayStatus play;
    game::GameListManager games;
    lumiaro::CallModeVolumeService callVolume;
    play.beginSession("1");
    play.SetPlaying(true);
    // Opened after play began, so the captured lines come from building and destroying the view
    // and not from the start itself.
    testing_support::LogCapture log;
    {
        // As a bar made lazily while the user already plays.
        QWidget host;
        const GamePlayAreaView view(play, games, callVolume, &host);
        EXPECT_EQ(view.state(), PlayAreaState::Playing);
    }
    const std::vector<std::string> lines = log.lines();
    std::vector<std::string> states;
    // Keeps only transitions out of state 0 and cuts each line down to its reason. Exactly one may
    // remain, so the view must not log the same first state twice.
    for (const std::string& line : lines)
        if (line.find("state 0 -> ") != std::string::npos)
            states.push_back(line.substr(line.find("reason=")));
    EXPECT_EQ(states, std::vector<std::string>{"reason=init"});
    play.StopPlaying();
}

TEST(PlayAreaCompact, MovesItsButtonsRightWhenAStrategyIsPending)
{
    BuddyPlayStatus play;
    game::GameListManager games;
    QWidget host;
    lumiaro::CallModeVolumeService callVolume;
    GamePlayAreaView view(play, games, callVolume, &host);
    view.setScaleOverride(1.0);
    view.setCompactMode(true);
    view.setAlignBand(1, 1);
    view.setPillCenterY(21);
    view.setMicButtonEnabled(true);
    view.setGeometry(0, 0, 360, 42);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    play.beginSession("1");
    play.SetPlaying(true);
    view.relayout();
    // Baseline taken after play began and the layout was redone, so the differences below come
    // from the strategy button alone.
    const int withoutStrategy = view.desiredWidth();
    const QPoint countdown = view.countdown()->pos();

    // With automatic opening off, the address that arrives next stays pending and brings up the
    // strategy button.
    play.media().setAutoInvoke(false);
    play.media().setMediaUrl(false, "https://example.invalid/hint.png");
    EXPECT_TRUE(view.strategyButton()->isVisible());
    // The countdown moves right by 35 and the wanted width grows by the same 35, so the button
    // gets new room and nothing is squeezed.
    EXPECT_EQ(view.countdown()->x() - countdown.x(), 35);
    EXPECT_EQ(view.desiredWidth() - withoutStrategy, 35);
    play.StopPlaying();
}

namespace {

/// The microphone state as a test sets it.
class SetMicState : public PlayAreaMicSource {
public:
    bool micMuted() const override { return muted; }
    bool userSpeaking() const override { return speaking; }
    // Stores both values before either signal, so a listener that reads the source in its slot
    // sees the complete new state. Both signals go out even when nothing changed.
    void set(bool nowMuted, bool nowSpeaking)
    {
        muted = nowMuted;
        speaking = nowSpeaking;
        emit micMutedChanged(muted);
        emit userSpeakingChanged(speaking);
    }

    bool muted = false;
    bool speaking = false;
};

// Renders the icon at the button's own size and pixel ratio, then converts it to a fixed format,
// because images of different formats don't compare equal.
QImage iconOf(const QPushButton* button)
{
    return button->icon()
        .pixmap(button->iconSize(), button->devicePixelRatioF())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Loads the expected resource at the button's pixel ratio and in the same format as iconOf, so the
// two can be compared pixel for pixel.
QImage picture(const char* name, const QPushButton* button)
{
    return HiDpiIcon::LoadPixmap(QStringLiteral(":/Lumiaro/resources/") + name, 25, 25,
                                 button->devicePixelRatioF())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}

TEST_F(PlayArea, TheSettingsHintIsABubbleAboveTheEntryWhileThePointerIsOverIt)
{
    ASSERT_TRUE(RealPointer::available());
    RealPointer::returnToStart();
    ASSERT_TRUE(view.infoOption()->isVisible());
    // An empty tool tip keeps Qt's own from appearing beside the bubble.
    EXPECT_TRUE(view.infoOption()->toolTip().isEmpty());
    RealPointer pointer;
    pointer.moveTo(view.infoOption()->mapToGlobal(view.infoOption()->rect().center()));
    // Real pointer movement arrives through the desktop and the event loop, so the bubble has to
    // be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return view.hintBubble()->currentTarget(); }));
    EXPECT_EQ(view.hintBubble()->currentTarget(), view.infoOption());
    test::saveDesktopShot("play_area_hint.png");
    // Well outside the 400 × 76 view but still inside the 1280 × 720 host, so the pointer leaves
    // the entry without leaving the window.
    pointer.moveTo(host.mapToGlobal(QPoint(900, 600)));
    EXPECT_TRUE(test::waitUntil([&] { return !view.hintBubble()->currentTarget(); }));
}

TEST(PlayAreaCompact, TheMicButtonShowsTheMenusMicStateAndAsksForTheOpposite)
{
    const BuddyPlayStatus play;
    game::GameListManager games;
    QWidget host;
    lumiaro::CallModeVolumeService callVolume;
    GamePlayAreaView view(play, games, callVolume, &host);
    view.setScaleOverride(1.0);
    view.setCompactMode(true);
    view.setMicButtonEnabled(true);
    view.setGeometry(0, 0, 360, 42);
    // Declared after the view and so destroyed before it; the test detaches it at the end with a
    // null source.
    SetMicState mic;
    view.setMenuViewModel(&mic);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QPushButton* button = view.micMuteButton();
    QSignalSpy toggled(&view, &GamePlayAreaView::micMuteButtonToggled);

    // The last row has both flags set: muted must win over speaking.
    const struct {
        bool muted;
        bool speaking;
        const char* picture;
    } states[] = {
        {false, false, "float_keypress_call_off.png"},
        {false, true, "float_keypress_call_on.png"},
        {true, true, "float_keypress_call_dislink.png"},
    };
    for (const auto& [muted, speaking, name] : states) {
        mic.set(muted, speaking);
        EXPECT_EQ(iconOf(button), picture(name, button)) << name;
        button->click();
        ASSERT_FALSE(toggled.isEmpty());
        // The signal carries the state asked for, so an unmuted microphone gives true. Taking the
        // entry out leaves the spy empty for the next round.
        EXPECT_EQ(toggled.takeLast().at(0).toBool(), !muted) << name;
    }

    // Without a source the button falls back to the unmuted, silent picture, and a click asks for
    // nothing.
    view.setMenuViewModel(nullptr);
    EXPECT_EQ(iconOf(button), picture("float_keypress_call_off.png", button));
    button->click();
    EXPECT_TRUE(toggled.isEmpty());
}
