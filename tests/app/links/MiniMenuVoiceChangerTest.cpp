#include "app/links/VoiceChangerLink.h"

#include "audio/bridge/AudioBridgeManager.h"
#include "audio/volume/CallModeVolumeService.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "support/LogCapture.h"
#include "support/game/PlaySessionOver.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/engine/VoicePresetParams.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    EXPECT_TRUE(process.waitForFinished(10000) && process.exitCode() == 0)
        << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

/// The play record of the menus built here: a coordinator's stand-alone bar goes on a later turn
/// of the event loop than the case that made it, so the record lives as long as the program.
lumiaro::buddy::BuddyPlayStatus& menuPlay()
{
    static auto* play = new lumiaro::buddy::BuddyPlayStatus;
    return *play;
}

/// A voice changer over a virtual cable of the desktop's sound server, and a ball with its menu.
class MiniMenuVoiceChanger : public testing::Test {
protected:
    void SetUp() override
    {
        cable = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=cable"),
                       QStringLiteral("sink_properties=device.description=\"CABLE\\ Input\"")});
        changer.setAudioEffect(&lumiaro::kVoicePresets[1], 1.0f);
    }
    void TearDown() override
    {
        changer.setEnabled(false);
        if (!cable.isEmpty())
            pactl({QStringLiteral("unload-module"), cable});
    }

    QString cable;
    lumiaro::AudioBridgeManager bridges;
    lumiaro::VoiceChanger changer{bridges};
    lumiaro::HotkeyManager keys;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::game::GameListManager games;
    testing_support::PlaySessionOver ballSession{menuPlay()};
    VyrPopupBall ball{ballSession.session()};
};

TEST_F(MiniMenuVoiceChanger, EndingFromTheFunctionListOnlySwitchesTheVoiceChangerOff)
{
    FloatMiniMenuCoordinator menu(&ball, menuPlay(), games, keys, callVolume, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.miniMenu(); }, 2000));
    lumiaro::endVoiceChangeFromMiniMenu(changer, menu, ball);
    FloatMiniMenuViewModel* vm = menu.viewModel();
    // The sound server makes the new cable known to the program a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changer.setEnabled(true).isEmpty(); }, 5000));
    ball.model()->setVoiceChangerActive(true);

    const testing_support::LogCapture log;
    QSignalSpy ballEnd(&ball, &VyrPopupBall::endVoiceChangeBtnClicked);
    emit vm->endVoiceChangerRequested();
    EXPECT_FALSE(changer.isEnabled());
    EXPECT_FALSE(ball.model()->voiceChangerActive());
    EXPECT_FALSE(vm->voiceChangerActive());
    EXPECT_EQ(log.count("FloatMiniMenu function popup: 结束变声"), 1);
    // Neither the ball's end button, which is counted as a card click, nor its log line.
    EXPECT_EQ(ballEnd.count(), 0);
    EXPECT_EQ(log.count("悬浮球关闭变声"), 0);

    // Already off: nothing to do and nothing to tell.
    emit vm->endVoiceChangerRequested();
    EXPECT_EQ(log.count("FloatMiniMenu function popup: 结束变声"), 1);
}

}
