/*
 * Runs the voice changer against a sound server with a virtual cable, from the switch in the user
 * interface down to the samples heard on the cable. The WithCable fixture supplies the changer,
 * the bridge manager and the way to unload the cable. Tests follow three things that have to move
 * together: the enabledChanged signal, isEnabled() and the bridge reference count, which is 1
 * while the changer runs and 0 after it stops or fails to start. The audio tests play a tone into
 * the microphone and measure length and pitch on the cable's monitor.
 */
#include "../audio/SoundServer.h"
#include "CableFixture.h"
#include "support/LogCapture.h"
#include "voicechanger/VoiceChangerEngine.h"
#include "voicechanger/engine/VoicePresetParams.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::AudioBridgeManager;
using lumiaro::kVoicePresets;
using lumiaro::VoiceChanger;
using voicetest::tonePcm;

namespace {

constexpr double kToneHz = 400;
// A reference, not a copy: its address goes to setAudioEffect() and is later compared with
// currentPreset().
const auto& kMinion = kVoicePresets[0]; // an octave up

}

TEST(VoiceChangerEngine, AnEmptyChunkIsIgnoredAndEveryOtherComesBackOnce)
{
    lumiaro::VoiceChangerEngine engine;
    QSignalSpy processed(&engine, &lumiaro::VoiceChangerEngine::processedDataReady);
    engine.process(QByteArray());
    EXPECT_EQ(processed.size(), 0);
    const QByteArray chunk(960, '\x01');
    engine.process(chunk);
    ASSERT_EQ(processed.size(), 1);
    EXPECT_EQ(processed.front().front().toByteArray().size(), chunk.size());
}

class VoiceChangerService : public voicetest::WithCable {
protected:
    /// A second of tone played into the desktop's microphone, as the cable hears it.
    std::vector<std::int16_t> heardFromMicrophone()
    {
        // The recorder opens before the player starts, so that the beginning of the tone is on the
        // recording.
        sound::Recorder recorder("cable.monitor", voicetest::kMicRate);
        sound_server::Player player(QStringLiteral("microphone_feed"),
                                    sound_server::tone(kToneHz, 1.0));
        test::waitUntil([&] { return player.waitDone(1); }, std::chrono::seconds(10));
        // The changed voice reaches the cable with the sound server's latency.
        return sound::audibleUntilQuiet(recorder, voicetest::kMicRate,
                                        std::chrono::milliseconds(1200));
    }
};

TEST_F(VoiceChangerService, RefusesToStartWithoutAPresetAndStartsOnceWithOne)
{
    QSignalSpy enabled(&changer, &VoiceChanger::enabledChanged);
    EXPECT_EQ(changer.setEnabled(true), "请先选择音色");
    EXPECT_FALSE(changer.isEnabled());

    changer.setAudioEffect(&kMinion, 0.8f);
    EXPECT_EQ(changer.setEnabled(true), "");
    // Enabling twice succeeds but must neither signal again nor take a second bridge reference;
    // the two counts below would show 2.
    EXPECT_EQ(changer.setEnabled(true), "");
    EXPECT_TRUE(changer.isEnabled());
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_TRUE(enabled.at(0).at(0).toBool());
    EXPECT_EQ(bridges.refCount(), 1);

    EXPECT_EQ(changer.setEnabled(false), "");
    // The second switch-off likewise does nothing: two signals in total, one per real change, and
    // the reference is given back once.
    EXPECT_EQ(changer.setEnabled(false), "");
    EXPECT_EQ(enabled.count(), 2);
    EXPECT_EQ(bridges.refCount(), 0);
}

TEST_F(VoiceChangerService, WithoutACableSaysSoAndKeepsThePreset)
{
    // The cable goes before the start, so setEnabled() itself has to fail and leave no bridge
    // reference behind.
    unloadCable();
    changer.setAudioEffect(&kMinion, 1.0f);
    EXPECT_EQ(changer.setEnabled(true), "变声启动失败，未找到 VB-Cable 虚拟声卡");
    EXPECT_FALSE(changer.isEnabled());
    EXPECT_EQ(changer.currentPreset(), &kMinion);
    EXPECT_EQ(bridges.refCount(), 0);
}

TEST_F(VoiceChangerService, ClearingThePresetSetsTheVolumeBackToOne)
{
    QSignalSpy presets(&changer, &VoiceChanger::presetChanged);
    changer.setAudioEffect(&kMinion, 1.5f);
    EXPECT_FLOAT_EQ(changer.volume(), 1.5f);
    // The 0.5 passed along with the null preset is ignored: the volume becomes 1.0, neither 0.5
    // nor the earlier 1.5.
    changer.setAudioEffect(nullptr, 0.5f);
    EXPECT_FLOAT_EQ(changer.volume(), 1.0f);
    EXPECT_EQ(changer.currentPreset(), nullptr);
    ASSERT_EQ(presets.count(), 2);
    EXPECT_EQ(presets.at(1).at(0).value<const lumiaro::VoicePresetParams*>(), nullptr);
}

TEST_F(VoiceChangerService, OnlyAGameRunningLetsTheDisguisedMicrophoneReachTheCable)
{
    changer.setAudioEffect(&kMinion, 1.0f);
    ASSERT_EQ(changer.setEnabled(true), "");

    // Being enabled with a preset is not enough; the cable stays silent until a game is reported.
    EXPECT_TRUE(heardFromMicrophone().empty()) << "no game runs";

    // The flag changes while the changer is already on and has to take effect without switching
    // off and on.
    changer.setGameRunning(true);
    const auto disguised = heardFromMicrophone();
    ASSERT_FALSE(disguised.empty());
    // Each 16 kHz chunk becomes three times as many samples at 48 kHz: the second of microphone
    // lasts a second on the cable, at the pitch the preset gives it.
    EXPECT_NEAR(double(sound::withoutDropouts(disguised).size()) / voicetest::kMicRate, 1.0, 0.2);
    // The 400 Hz tone has to arrive near 800 Hz.
    EXPECT_NEAR(sound::dominantFrequency(disguised, voicetest::kMicRate), 2 * kToneHz, 20);

    // Without a preset the changer stays on and the microphone comes through at its own pitch, 400
    // Hz, so the tolerances can be tighter.
    changer.resetAudioEffect();
    const auto plain = heardFromMicrophone();
    EXPECT_NEAR(sound::dominantFrequency(plain, voicetest::kMicRate), kToneHz, 5);
    EXPECT_NEAR(double(sound::withoutDropouts(plain).size()) / voicetest::kMicRate, 1.0, 0.1);
}

TEST_F(VoiceChangerService, SwitchesOffAndGivesTheCableBackWhenTheCableGoes)
{
    changer.setAudioEffect(&kMinion, 1.0f);
    ASSERT_EQ(changer.setEnabled(true), "");
    // The spy is created after the start, so its count covers just the switch-off.
    QSignalSpy enabled(&changer, &VoiceChanger::enabledChanged);

    unloadCable();
    // The changer learns of the loss through events, so the test waits for the signal instead of
    // reading the state at once.
    ASSERT_TRUE(test::waitUntil([&] { return enabled.count() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(enabled.at(0).at(0).toBool());
    EXPECT_FALSE(changer.isEnabled());
    EXPECT_EQ(bridges.refCount(), 0);
}

TEST_F(VoiceChangerService, SwitchesOffAndGivesTheCableBackWhenTheMicrophoneGoes)
{
    changer.setAudioEffect(&kMinion, 1.0f);
    ASSERT_EQ(changer.setEnabled(true), "");
    QSignalSpy enabled(&changer, &VoiceChanger::enabledChanged);

    // Asserted, so that a module that failed to unload is not mistaken for a changer that failed
    // to react.
    ASSERT_TRUE(sound_server::unloadModule(QStringLiteral("source_name=microphone")));
    ASSERT_TRUE(test::waitUntil([&] { return enabled.count() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(enabled.at(0).at(0).toBool());
    EXPECT_FALSE(changer.isEnabled());
    EXPECT_EQ(bridges.refCount(), 0);
}
