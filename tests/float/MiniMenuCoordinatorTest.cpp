#include "account/AgentInfoManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/MiniMenuPopups.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/game/PlaySessionOver.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

/// The play record of the menus built here. A coordinator's stand-alone bar goes on a later turn
/// of the event loop than the case that made it, so the record lives as long as the program; no
/// case changes it.
lumiaro::buddy::BuddyPlayStatus& menuPlay()
{
    static auto* play = new lumiaro::buddy::BuddyPlayStatus;
    return *play;
}

constexpr int kWaitMs = 2000;

QString currentTestUser()
{
    return QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
}

class MiniMenuCoordinator : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(currentTestUser());
        UserConfig::setCurrentAgentId(QStringLiteral("agent-3"));
    }
    void TearDown() override { UserConfig::setUserId({}); }

    void store(const QString& value)
    {
        QvstConfig::instance().userStore().setString(
            UserConfig::scopedKey(QStringLiteral("FloatMiniMenuPos/agent-3")), value);
    }

    static QPoint defaultSpot()
    {
        const QRect g = QGuiApplication::primaryScreen()->geometry();
        return {g.left() + 16, g.top() + (g.height() - 33) / 2 - 80};
    }

    lumiaro::HotkeyManager keys;
    lumiaro::CallModeVolumeService callVolume;
};

TEST_F(MiniMenuCoordinator, PlacesTheStandaloneBarAtItsStoredSpotOrTheDefault)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FloatMiniMenuViewModel vm;
    const lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    PopupMiniMenuBar bar(&vm, play, games, callVolume, nullptr);
    struct Case {
        const char* stored;
        QPoint expected;
    };
    const Case cases[] = {
        {"", defaultSpot()},
        {"300|400", {300, 400}},
        {"300|abc", defaultSpot()},
        {"1|2|3", defaultSpot()},
        // Above the top: moved down below the clearance.
        {"300|-50", {300, area.top() + 102}},
    };
    for (const Case& c : cases) {
        store(QString::fromLatin1(c.stored));
        EXPECT_EQ(FloatMiniMenuCoordinator::placement(bar), c.expected) << c.stored;
    }
}

TEST_F(MiniMenuCoordinator, StandaloneBarFollowsTheMinimizedVisibleBall)
{
    store(QStringLiteral("200|300"));
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    ball.show();
    ball.setMinimizedTransient(true);
    FloatMiniMenuCoordinator coordinator(&ball, play, games, keys, callVolume, nullptr);
    ASSERT_TRUE(ball.embeddedMiniMenu());
    EXPECT_TRUE(ball.embeddedMiniMenu()->embedded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.miniMenu(); }, kWaitMs));
    PopupMiniMenuBar* bar = coordinator.miniMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(bar));
    EXPECT_EQ(bar->pos(), QPoint(200, 300));
    EXPECT_TRUE(bar->floatMinimized());

    ball.setMinimizedTransient(false);
    EXPECT_FALSE(bar->isVisible());
    ball.setMinimizedTransient(true);
    EXPECT_TRUE(bar->isVisible());
    ball.hide();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(MiniMenuCoordinator, CallIconClickFlipsTheBallsCall)
{
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    FloatMiniMenuCoordinator coordinator(&ball, play, games, keys, callVolume, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.miniMenu(); }, kWaitMs));
    EXPECT_FALSE(coordinator.miniMenu()->isVisible());
    QSignalSpy hangup(&ball, &VyrPopupBall::hangupButtonClicked);
    FloatMiniMenuViewModel* vm = coordinator.viewModel();
    vm->onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    emit vm->toggleVoiceCall();
    EXPECT_TRUE(ball.model()->callActive());
    EXPECT_EQ(vm->dialogMode(), lumiaro::DialogMode::kVoiceCall);
    EXPECT_EQ(vm->callState(), lumiaro::CallState::Active);
    emit vm->toggleVoiceCall();
    EXPECT_FALSE(ball.model()->callActive());
    EXPECT_EQ(vm->callState(), lumiaro::CallState::Idle);
    EXPECT_EQ(hangup.count(), 2);

    // Press-to-talk on the menu is the ball's push-to-talk.
    QSignalSpy talk(&ball, &VyrPopupBall::pressVoicePressed);
    emit vm->pressTalkPressed();
    EXPECT_EQ(talk.count(), 1);
}

TEST_F(MiniMenuCoordinator, TheDialogModeStartsAndEndsTheChatPagesCall)
{
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    FloatMiniMenuCoordinator coordinator(&ball, play, games, keys, callVolume, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.miniMenu(); }, kWaitMs));
    FloatMiniMenuViewModel* vm = coordinator.viewModel();
    // The page's call, whose state reaches the ball as the float window passes it on.
    std::optional<bool> page;
    QList<bool> requests;
    coordinator.setPageCall({[&] { return page; },
                             [&](bool active) {
                                 requests.append(active);
                                 page = active;
                                 ball.setCallActive(active);
                             }});
    const QKeySequence talkKey = keys.binding(lumiaro::HotkeyId::PressVoice);
    keys.SetBinding(lumiaro::HotkeyId::PressVoice, QKeySequence(Qt::Key_F8));

    // Without a chat page nothing is asked of it.
    vm->onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(vm->callHotkeyText(), QStringLiteral("F8"));

    page = false;
    vm->onDialogModeSelected(lumiaro::DialogMode::kVoiceCall);
    vm->onDialogModeSelected(lumiaro::DialogMode::kKeypressTalk);
    EXPECT_EQ(requests, (QList<bool>{true, false}));
    EXPECT_FALSE(ball.model()->callActive());

    // A click on the call icon in push-to-talk mode starts one call and keeps it.
    QSignalSpy hangup(&ball, &VyrPopupBall::hangupButtonClicked);
    requests.clear();
    emit vm->toggleVoiceCall();
    EXPECT_EQ(requests, QList<bool>{true});
    EXPECT_TRUE(ball.model()->callActive());
    EXPECT_EQ(hangup.count(), 1);
    EXPECT_EQ(vm->dialogMode(), lumiaro::DialogMode::kVoiceCall);
    keys.SetBinding(lumiaro::HotkeyId::PressVoice, talkKey);
}

TEST_F(MiniMenuCoordinator, EndingTheVoiceChangerAsksItsHolderNotTheBallsEndButton)
{
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    FloatMiniMenuCoordinator coordinator(&ball, play, games, keys, callVolume, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.miniMenu(); }, kWaitMs));
    FloatMiniMenuViewModel* vm = coordinator.viewModel();
    ball.model()->setVoiceChangerActive(true);
    EXPECT_TRUE(vm->voiceChangerActive());

    // The ball's own end button is counted as a card click; the menu's choice is not that click.
    QSignalSpy ballEnd(&ball, &VyrPopupBall::endVoiceChangeBtnClicked);
    QSignalSpy end(&coordinator, &FloatMiniMenuCoordinator::endVoiceChangerRequested);
    emit vm->endVoiceChangerRequested();
    EXPECT_EQ(end.count(), 1);
    EXPECT_EQ(ballEnd.count(), 0);
    // Not switched off until the voice changer's holder does it.
    EXPECT_TRUE(ball.model()->voiceChangerActive());
    ball.model()->setVoiceChangerActive(false);
    EXPECT_FALSE(vm->voiceChangerActive());
    EXPECT_TRUE(vm->voiceChangerEverActive());

    QSignalSpy start(&coordinator, &FloatMiniMenuCoordinator::startVoiceChangerRequested);
    emit vm->startVoiceChangerRequested();
    EXPECT_EQ(start.count(), 1);
    EXPECT_FALSE(ball.model()->voiceChangerActive());
}

TEST_F(MiniMenuCoordinator, TheDialogModesNameTheKeysBoundNowOrTheDefaultOnes)
{
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    keys.SetBinding(lumiaro::HotkeyId::VoiceCall, QKeySequence(Qt::Key_F7));
    FloatMiniMenuCoordinator coordinator(&ball, play, games, keys, callVolume, nullptr);
    DialogModePopup modes(coordinator.viewModel());
    EXPECT_EQ(modes.voiceCallText(), QStringLiteral("F7"));
    EXPECT_EQ(modes.pressTalkText(), QStringLiteral("F11"));

    // A key bound or unbound later is named at once.
    keys.SetBinding(lumiaro::HotkeyId::PressVoice, QKeySequence(Qt::Key_F8));
    EXPECT_EQ(modes.pressTalkText(), QStringLiteral("F8"));
    keys.SetBinding(lumiaro::HotkeyId::VoiceCall, QKeySequence());
    EXPECT_EQ(modes.voiceCallText(), QStringLiteral("F10"));
}

TEST_F(MiniMenuCoordinator, TheFloatWindowBuildsTheMenuOverOneStateForBothBars)
{
    lumiaro::buddy::BuddyPlayStatus& play = menuPlay();
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    AgentInfoManager agents;
    lumiaro::FloatWindowCoordinator floating({}, session, keys, agents, callVolume, nullptr);
    FloatMiniMenuCoordinator* menu = floating.miniMenu();
    ASSERT_TRUE(menu);
    VyrPopupBall* ball = floating.ball();
    ASSERT_TRUE(ball->embeddedMiniMenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->miniMenu(); }, kWaitMs));

    // A call started from the ball shows on the standalone bar's state, which both bars share.
    ball->setCallActive(true);
    EXPECT_EQ(menu->viewModel()->callState(), lumiaro::CallState::Active);
    EXPECT_EQ(ball->embeddedMiniMenu()->callIconPath(),
              QStringLiteral(":/Lumiaro/resources/float_mini_menu_call_on.png"));
}

/// A play record and session of the case's own, which play below; they outlive the bars' late
/// deletion.
struct OwnPlay {
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    lumiaro::PlaySession session{play, games, audioOutput};
    AgentInfoManager agents;
};

TEST_F(MiniMenuCoordinator, AMuteMadeBeforeTheBallIsBuiltOutlastsTheStandaloneBarsMaking)
{
    OwnPlay own;
    lumiaro::buddy::BuddyPlayStatus& play = own.play;
    {
        lumiaro::FloatWindowCoordinator floating({}, own.session, keys, own.agents, callVolume,
                                                 nullptr);
        ASSERT_EQ(floating.builtBall(), nullptr);
        floating.SetMicMuted(true);

        FloatMiniMenuCoordinator* menu = floating.miniMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->miniMenu(); }, kWaitMs));
        EXPECT_TRUE(menu->viewModel()->micMuted());

        // With no room bound, the played game's talk key finds the microphone muted, so its
        // release leaves the user's mute alone.
        play.beginSession(QStringLiteral("game-8"));
        play.SetPlaying(true);
        emit keys.gameMicKeyPressed(QStringLiteral("game-8"));
        emit keys.gameMicKeyReleased(QStringLiteral("game-8"));
        EXPECT_TRUE(floating.micMuted());
        EXPECT_TRUE(menu->viewModel()->micMuted());
        play.StopPlaying();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MiniMenuCoordinator, APlayLaunchBeforeTheBallIsBuiltHoldsBothBarsPlayButtons)
{
    OwnPlay own;
    lumiaro::buddy::BuddyPlayStatus& play = own.play;
    {
        lumiaro::FloatWindowCoordinator floating({}, own.session, keys, own.agents, callVolume,
                                                 nullptr);
        ASSERT_EQ(floating.builtBall(), nullptr);
        emit play.playLaunchStateChanged(true);

        FloatMiniMenuCoordinator* menu = floating.miniMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(floating.builtBall()->embeddedMiniMenu());
        EXPECT_TRUE(floating.builtBall()->embeddedMiniMenu()->playButtonPending());
        // The docked form's bar, made a turn later, must not offer the launch a second time.
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->miniMenu(); }, kWaitMs));
        EXPECT_TRUE(menu->miniMenu()->playButtonPending());

        emit play.playLaunchStateChanged(false);
        EXPECT_FALSE(menu->miniMenu()->playButtonPending());
        EXPECT_FALSE(floating.builtBall()->embeddedMiniMenu()->playButtonPending());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}
