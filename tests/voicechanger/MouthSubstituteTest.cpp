/*
 * Tests the mouth substitute at two levels. The service runs over a real virtual cable: it is
 * started, fed with speech or robbed of the cable, and judged by its mix mode, its signals, what
 * the cable's monitor records and the reference count of the bridge it shares with the voice
 * changer. The view model runs over ScriptedMouth, which answers a toggle with signals, and is
 * judged by the state and the messages it makes of them.
 */
#include "CableFixture.h"
#include "support/LogCapture.h"
#include "voicechanger/MouthSubstituteService.h"
#include "voicechanger/MouthSubstituteViewModel.h"
#include "voicechanger/UplinkMixer.h"
#include "voicechanger/engine/VoicePresetParams.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

using lumiaro::AudioBridgeManager;
using lumiaro::IMouthSubstituteService;
using lumiaro::MouthSubstituteService;
using lumiaro::MouthSubstituteViewModel;
using lumiaro::UplinkMixer;
using lumiaro::VoiceChanger;
using voicetest::tonePcm;

namespace {

/// The service's signals, by name, in the order they came.
class SignalOrder : public QObject {
public:
    // The connections have this object as their context and end with it, so a recorder declared
    // after the service goes away first and is not called during the service's destruction.
    explicit SignalOrder(IMouthSubstituteService& service)
    {
        connect(&service, &IMouthSubstituteService::started, this, [this] { names << "started"; });
        connect(&service, &IMouthSubstituteService::stopped, this, [this] { names << "stopped"; });
        connect(&service, &IMouthSubstituteService::mouthEnabledChanged, this,
                [this](bool on) { names << (on ? "mouth on" : "mouth off"); });
        connect(&service, &IMouthSubstituteService::deviceLost, this,
                [this] { names << "deviceLost"; });
        connect(&service, &IMouthSubstituteService::errorOccurred, this,
                [this](IMouthSubstituteService::ErrorCode code) {
                    // Codes are recorded as numbers: a missing cable shows as "error 1" and a lost
                    // one as "error 2".
                    names << QStringLiteral("error %1").arg(int(code));
                });
    }
    QStringList names;
};

}

class MouthSubstitute : public voicetest::WithCable {};

TEST_F(MouthSubstitute, WithoutTheCableReportsItOnceAndStaysStopped)
{
    unloadCable();
    MouthSubstituteService service{bridges};
    SignalOrder order(service);
    // Switching the mouth on starts a stopped service by itself. Here that fails, and the error
    // must be the only signal, with neither "started" nor "mouth on" before it.
    service.setMouthEnabled(true);
    EXPECT_EQ(order.names, QStringList{"error 1"});
    EXPECT_FALSE(service.isRunning());
    EXPECT_FALSE(service.isMouthEnabled());
}

TEST_F(MouthSubstitute, MixesByTheMouthSwitchAndTheVoiceChanger)
{
    MouthSubstituteService service(bridges, &changer);
    SignalOrder order(service);
    ASSERT_TRUE(service.start());
    // A start while running reports success and changes nothing, so there is still a single
    // "started".
    ASSERT_TRUE(service.start());
    EXPECT_EQ(order.names, QStringList{"started"});
    // Running with the mouth off means that the microphone alone passes through.
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kMicOnly);
    EXPECT_TRUE(service.isMicRouted());

    service.setMouthEnabled(true);
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kSpeechAndMic);

    changer.setAudioEffect(&lumiaro::kVoicePresets[3], 1.0f);
    // A restart follows the voice changer again.
    service.stop();
    ASSERT_TRUE(service.start());
    service.setMouthEnabled(true);
    ASSERT_EQ(changer.setEnabled(true), "");
    // The voice changer takes over the microphone, so the plain one has to leave the mix. The mode
    // follows the changer's switch without a call to the service.
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kSpeechOnly);
    EXPECT_FALSE(service.isMicRouted());
    // The service and the voice changer each hold one reference to the same bridge.
    EXPECT_EQ(bridges.refCount(), 2) << "one cable, shared";

    changer.setEnabled(false);
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kSpeechAndMic);
    EXPECT_TRUE(service.isMicRouted());

    service.setMouthEnabled(false);
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kMicOnly);
    EXPECT_TRUE(service.isRunning());
    // Marks where the earlier signals end. The mouth is already off here, so the stop may add
    // "stopped" but no second "mouth off".
    const qsizetype before = order.names.size();
    service.stop();
    EXPECT_EQ(order.names.mid(before), QStringList{"stopped"});
    // Zero needs both to let go: the voice changer did so when it was switched off, the service
    // when it stopped.
    EXPECT_EQ(bridges.refCount(), 0);
}

TEST_F(MouthSubstitute, StopThenStartWithTheVoiceChangerOnLeavesTheMicrophoneOut)
{
    changer.setAudioEffect(&lumiaro::kVoicePresets[3], 1.0f);
    // Switched on before the service exists, so the service can't wait for a change to be
    // announced and has to read the state when it starts, and again when it restarts.
    ASSERT_EQ(changer.setEnabled(true), "");
    MouthSubstituteService service(bridges, &changer);
    ASSERT_TRUE(service.start());
    service.stop();
    ASSERT_TRUE(service.start());
    EXPECT_FALSE(service.isMicRouted());
    service.setMouthEnabled(true);
    EXPECT_EQ(service.mixer()->mixMode(), UplinkMixer::kSpeechOnly);
    const auto heard = heardWhileFeeding(
        tonePcm(500, 1.0, 24000),
        [&](const QByteArray& chunk) { service.feedBotTts(chunk, 24000, 1); }, 24000);
    // Speech still gets through while the microphone is kept out.
    EXPECT_NEAR(sound::dominantFrequency(heard, voicetest::kMicRate), 500, 10);
}

TEST_F(MouthSubstitute, SpeechOfBothRatesSoundsTheSameAndOtherFormatsAreDropped)
{
    MouthSubstituteService service{bridges};
    service.setMouthEnabled(true);
    ASSERT_TRUE(service.isMouthEnabled());
    // A rate taken wrongly would shift the pitch: 48 kHz sound played as 24 kHz would be heard at
    // 350 Hz and not at 700.
    for (const int rate : {24000, 48000}) {
        const auto heard = heardWhileFeeding(
            tonePcm(700, 1.0, rate), [&](const QByteArray& c) { service.feedBotTts(c, rate, 1); },
            rate);
        EXPECT_NEAR(sound::dominantFrequency(heard, voicetest::kMicRate), 700, 5) << rate;
    }
    testing_support::LogCapture log;
    // Each call breaks one rule alone, the first the rate and the second the channel count, so
    // each logs its own line.
    service.feedBotTts(tonePcm(700, 0.1), 16000, 1);
    service.feedBotTts(tonePcm(700, 0.1, 24000), 24000, 2);
    EXPECT_EQ(log.count("feedBotTts(): unsupported sample rate 16000, dropping"), 1);
    EXPECT_EQ(log.count("feedBotTts(): unsupported channels 2, dropping"), 1);
}

TEST_F(MouthSubstitute, SwitchingTheMouthOffSilencesTheSpeechStillQueued)
{
    MouthSubstituteService service{bridges};
    service.setMouthEnabled(true);
    ASSERT_TRUE(service.isMouthEnabled());
    // Sound left over from an earlier case would count as heard speech and spoil the length
    // measured below.
    waitForQuietCable();
    sound::Recorder recorder("cable.monitor", voicetest::kMicRate);
    // Streamed speech comes faster than it plays: three seconds of it wait in the cable at once.
    service.feedBotTts(tonePcm(500, 3.0, 24000), 24000, 1);
    test::runEventsFor(std::chrono::milliseconds(400));
    service.setMouthEnabled(false);
    // About 2.6 s of the three were still queued at the switch. Recording for 3 s more would catch
    // them if they were played after all.
    test::runEventsFor(std::chrono::milliseconds(3000));
    const std::vector<std::int16_t> heard = sound::audible(recorder.stop());
    ASSERT_FALSE(heard.empty());
    // What played before the switch and the sound server's own latency, not the rest.
    EXPECT_LT(heard.size(), std::size_t(voicetest::kMicRate * 3 / 2));
}

TEST_F(MouthSubstitute, ALostCableStopsItAndSaysSoInOrder)
{
    MouthSubstituteService service{bridges};
    service.setMouthEnabled(true);
    // Connected after the mouth is on, so that only the signals of the loss are recorded.
    SignalOrder order(service);
    unloadCable();
    ASSERT_TRUE(test::waitUntil([&] { return !service.isRunning(); }, std::chrono::seconds(10)));
    // The state goes off before the loss is reported, so a listener that reacts to "deviceLost" or
    // the error already finds the service stopped.
    EXPECT_EQ(order.names, (QStringList{"mouth off", "stopped", "deviceLost", "error 2"}));
    EXPECT_EQ(bridges.refCount(), 0);
}

TEST_F(MouthSubstitute, GoingAwayWhileRunningStopsAndGivesTheCableBack)
{
    auto service = std::make_unique<MouthSubstituteService>(bridges);
    ASSERT_TRUE(service->start());
    QSignalSpy stopped(service.get(), &IMouthSubstituteService::stopped);
    // The destructor stops a running service and has to send the signal while listeners are still
    // connected. The spy keeps its count after the sender is gone.
    service.reset();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(bridges.refCount(), 0);
}

/// A service whose answers a case sets.
class ScriptedMouth : public IMouthSubstituteService {
public:
    bool start() override { return false; }
    void stop() override {}
    // Gives exactly one signal for each request. A failed switch-on sends an error and no
    // mouthEnabledChanged, and a missing cable takes precedence over a failing mixer. Switching
    // off can't fail.
    void setMouthEnabled(bool enabled) override
    {
        asked << enabled;
        if (enabled && !cable)
            emit errorOccurred(kVBCableMissing);
        else if (enabled && failMixer)
            emit errorOccurred(kMixerStartFailed);
        else
            emit mouthEnabledChanged(enabled);
    }
    bool isMouthEnabled() const override { return false; }
    bool isRunning() const override { return false; }
    bool isVbCableAvailable() const override { return cable; }
    void feedBotTts(const QByteArray&, int, int) override {}
    void onBotDisconnected() override {}

    bool cable = true;
    bool failMixer = false;
    // Requests in the order they came, including those answered with an error.
    QList<bool> asked;
};

class MouthViewModel : public testing::Test {
protected:
    ScriptedMouth service;
    // Declared after the service, and so destroyed before the object it was given a pointer to.
    MouthSubstituteViewModel model;
    // Needs the finished model, so it has to be declared below it.
    QSignalSpy messages{&model, &MouthSubstituteViewModel::errorOccurred};

    void SetUp() override { model.setService(&service); }
    QStringList shown() const
    {
        QStringList texts;
        for (const QList<QVariant>& call : messages)
            texts << call.at(0).toString();
        return texts;
    }
};

TEST_F(MouthViewModel, ShowsAMissingCableOnceWithinTheCooldownAndAgainAfterIt)
{
    // However slow the machine, the second toggle falls within an hour of the first.
    model.setCooldown(std::chrono::hours(1));
    service.cable = false;
    model.toggle();
    model.toggle();
    // Two toggles but one message: the second falls within the cooldown.
    EXPECT_EQ(shown(), QStringList{"未检测到 VB-Cable 虚拟声卡，请安装后重试"});
    EXPECT_TRUE(service.asked.isEmpty()) << "the service is not asked without a cable";
    model.setCooldown(std::chrono::milliseconds(200));
    // 250 ms is longer than the new cooldown of 200 ms, so the next message is due again.
    test::runEventsFor(std::chrono::milliseconds(250));
    model.toggle();
    EXPECT_EQ(shown().size(), 2);
}

TEST_F(MouthViewModel, FollowsTheServiceRatherThanTheRequest)
{
    service.failMixer = true;
    model.toggle();
    // The model doesn't switch on ahead of the answer: the service replied with an error, so the
    // state never changed.
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(shown(), QStringList{"音频混音器启动失败"});

    service.failMixer = false;
    QSignalSpy enabled(&model, &MouthSubstituteViewModel::enabledChanged);
    model.toggle();
    EXPECT_TRUE(model.enabled());
    model.toggle();
    // The refused request is in the list too. The model asked for `true` a second time because the
    // first had not taken effect.
    EXPECT_EQ(service.asked, (QList<bool>{true, true, false}));
    EXPECT_FALSE(model.enabled());
    // The spy was set up after the refused toggle and saw one switch on and one off.
    EXPECT_EQ(enabled.count(), 2);
}

TEST_F(MouthViewModel, ALostDeviceSwitchesOffAndIsShownOnce)
{
    model.toggle();
    ASSERT_TRUE(model.enabled());
    QSignalSpy enabled(&model, &MouthSubstituteViewModel::enabledChanged);
    // These come in the order in which the real service reports a lost cable, with the state first
    // and the error last.
    emit service.mouthEnabledChanged(false);
    emit service.stopped();
    emit service.deviceLost();
    emit service.errorOccurred(IMouthSubstituteService::kDeviceLost);
    EXPECT_FALSE(model.enabled());
    EXPECT_EQ(enabled.count(), 2) << "the mirror, then the lost device once more";
    // Both deviceLost and the error code announce the loss, yet the user must see a single
    // message.
    EXPECT_EQ(shown(), QStringList{"音频设备丢失，请检查 VB-Cable 是否正常连接"});
}

TEST_F(MouthViewModel, GivesEveryCodeItsTextAndAnUnknownOneSuccess)
{
    const struct {
        int code;
        const char* text;
    } cases[] = {{3, "Bot 已断开连接，嘴替功能已停止"},
                 {4, "音频混音器启动失败"},
                 {4, "音频混音器启动失败"},
                 {5, "麦克风采集启动失败"},
                 {9, "成功"}};
    QStringList expected;
    for (const auto& [code, text] : cases) {
        // Calls the slot directly, so no service is involved. The cast lets a number through that
        // has no text of its own, such as 9.
        model.onServiceError(IMouthSubstituteService::ErrorCode(code));
        expected << QString::fromUtf8(text);
    }
    EXPECT_EQ(shown(), expected) << "codes 4 and 5 have no cooldown";
}
