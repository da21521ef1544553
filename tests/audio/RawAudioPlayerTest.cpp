#include "audio/playback/RawAudioPlayer.h"
#include "PlaybackSound.h"
#include "audio/devices/AudioDeviceWatcher.h"

#include <QAudioSink>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 16000;
constexpr int kPatienceMs = 10000;

class InspectedPlayer : public RawAudioPlayer {
public:
    using RawAudioPlayer::sink;
};

QByteArray tone(double hz, double seconds)
{
    const auto pcm = sound::toPcm16(sound::sine(hz, kRate, seconds));
    return {reinterpret_cast<const char*>(pcm.data()), static_cast<qsizetype>(pcm.size() * 2)};
}

void waitForInitialOutput()
{
    AudioDeviceWatcher* watcher = AudioDeviceWatcher::instance();
    if (watcher->isInitialOutputPending()) {
        QSignalSpy ready(watcher, &AudioDeviceWatcher::initialOutputReady);
        ASSERT_TRUE(ready.wait(kPatienceMs));
    }
}

/// Until `monitor` has been quiet for a moment. The sound server moves the output of before a
/// switch to the new default along with what it still holds of it, and under load that plays on
/// for a while: it must not be heard as what plays next.
void waitForQuiet(const QString& monitor)
{
    for (int tries = 0; tries < 25; ++tries) {
        sound::Recorder recorder(monitor, kRate);
        QTest::qWait(200); // A moment of recording: its length is what is judged quiet.
        if (sound::audible(recorder.stop()).empty())
            return;
    }
}

/// What `source` heard while `play` ran and until the player finished.
std::vector<std::int16_t> recordWhile(const QString& source, RawAudioPlayer& player,
                                      const std::function<void()>& play)
{
    sound::Recorder recorder(source, kRate);
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);
    play();
    EXPECT_TRUE(finished.wait(kPatienceMs));
    // The sound server's monitor hands the last of what played to the recorder in its own time.
    return sound::audibleUntilQuiet(recorder, kRate, std::chrono::milliseconds(200));
}

}

TEST(RawAudioPlayer, MakesFormatsOnlyForSupportedDepths)
{
    const struct {
        int rate, channels, depth;
        QAudioFormat::SampleFormat format;
    } cases[] = {
        {16000, 1, 8, QAudioFormat::UInt8},    {24000, 2, 16, QAudioFormat::Int16},
        {48000, 1, 32, QAudioFormat::Int32},   {24000, 1, 24, QAudioFormat::Unknown},
        {24000, 1, 12, QAudioFormat::Unknown}, {0, 1, 16, QAudioFormat::Unknown},
        {16000, 0, 16, QAudioFormat::Unknown},
    };
    for (const auto& [rate, channels, depth, format] : cases) {
        const PcmPlaybackParams made = RawAudioPlayer::makeFormat(rate, channels, depth);
        EXPECT_EQ(made.sampleFormat(), format) << rate << " " << channels << " " << depth;
        if (format != QAudioFormat::Unknown) {
            EXPECT_EQ(made.sampleRate(), rate);
            EXPECT_EQ(made.channelCount(), channels);
        }
    }
    RawAudioPlayer player;
    EXPECT_FALSE(player.setAudioParams(RawAudioPlayer::makeFormat(24000, 1, 24)));
}

TEST(RawAudioPlayer, PlaysATonePaddedOutToTheEndOnTheDefaultOutput)
{
    waitForInitialOutput();
    RawAudioPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);

    const QByteArray pcm = tone(1000, 1.0);
    const auto heard = recordWhile("speakers.monitor", player, [&] {
        // Faster than real time, in uneven chunks.
        for (qsizetype at = 0; at < pcm.size(); at += 3001)
            EXPECT_GE(player.playPCMData(pcm.mid(at, 3001)), 0);
    });

    EXPECT_NEAR(sound::dominantFrequency(heard, kRate), 1000, 3);
    EXPECT_NEAR(double(sound::withoutDropouts(heard).size()) / kRate, 1.0, 0.1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(player.pendingBytes(), 0);
}

TEST(RawAudioPlayer, HoldsAudioBackUntilTheFirstProbeAnswersThenPlaysItFromTheStart)
{
    ASSERT_TRUE(AudioDeviceWatcher::instance()->isInitialOutputPending());
    RawAudioPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    EXPECT_TRUE(player.isWaitingForInitialOutput());

    sound::Recorder recorder("speakers.monitor", kRate);
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);
    EXPECT_EQ(player.playPCMData(tone(800, 0.6)), 0);
    ASSERT_TRUE(finished.wait(kPatienceMs));
    // The sound server's monitor hands the last of what played to the recorder in its own time.
    const auto heard = sound::audibleUntilQuiet(recorder, kRate, std::chrono::milliseconds(200));

    EXPECT_NEAR(sound::dominantFrequency(heard, kRate), 800, 3);
    EXPECT_NEAR(double(sound::withoutDropouts(heard).size()) / kRate, 0.6, 0.1);
}

TEST(RawAudioPlayer, HoldsBackAtMostSixteenMebibytesAndANewFormatDropsThem)
{
    ASSERT_TRUE(AudioDeviceWatcher::instance()->isInitialOutputPending());
    RawAudioPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    const QByteArray mebibyte(1024 * 1024, '\0');
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(player.playPCMData(mebibyte), 0);
    EXPECT_EQ(player.playPCMData(QByteArray(2, '\0')), -1);
    EXPECT_EQ(player.pendingBytes(), RawAudioPlayer::kMaxHeldBack);

    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(24000, 1, 16)));
    EXPECT_EQ(player.pendingBytes(), 0);
    EXPECT_TRUE(player.isWaitingForInitialOutput());
}

TEST(RawAudioPlayer, ARebuildDuringTheFirstProbeStillOpensTheOutput)
{
    ASSERT_TRUE(AudioDeviceWatcher::instance()->isInitialOutputPending());
    RawAudioPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    // What a call does as it begins: stop what plays, then rebuild the output.
    player.stop();
    EXPECT_TRUE(player.rebuildSink());

    waitForInitialOutput();
    EXPECT_GE(player.playPCMData(tone(500, 0.1)), 0);
}

TEST(RawAudioPlayer, RefusesAudioAfterStopUntilItIsSetUpAgain)
{
    waitForInitialOutput();
    InspectedPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    QAudioSink* opened = player.sink();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    EXPECT_EQ(player.sink(), opened) << "the same format reopened the output";

    player.stop();
    EXPECT_EQ(player.playPCMData(tone(500, 0.1)), -1);
    EXPECT_TRUE(player.rebuildSink());
    EXPECT_GE(player.playPCMData(tone(500, 0.1)), 0);
    player.stop();
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    EXPECT_GE(player.playPCMData(tone(500, 0.1)), 0);
}

TEST(RawAudioPlayer, FollowsANewDefaultOutputAndIgnoresANoticeOfTheCurrentOne)
{
    sound::loadNullSink("headset", "Headset");
    waitForInitialOutput();
    AudioDeviceWatcher* watcher = AudioDeviceWatcher::instance();
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->outputs().size() >= 2; }, kPatienceMs));
    InspectedPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    QAudioSink* first = player.sink();
    player.onDefaultOutputChanged("speakers", "Speakers");
    EXPECT_EQ(player.sink(), first);

    ASSERT_GE(player.playPCMData(tone(700, 2.0)), 0);
    sound::setDefaultSink("headset");
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.sinkDeviceId() == "headset"; }, kPatienceMs));
    EXPECT_EQ(player.pendingBytes(), 0) << "the switch keeps no queued audio";

    waitForQuiet("headset.monitor");
    const auto heard = recordWhile("headset.monitor", player,
                                   [&] { ASSERT_GE(player.playPCMData(tone(1200, 0.5)), 0); });
    EXPECT_NEAR(sound::dominantFrequency(heard, kRate), 1200, 3);
}

TEST(RawAudioPlayer, AnOutputThatNeverPlayedDoesNotFinish)
{
    waitForInitialOutput();
    RawAudioPlayer player;
    QSignalSpy finished(&player, &RawAudioPlayer::playbackFinished);
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    // Time for a wrongful end to be announced: the quiet time is what is tested.
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(player.isPlaying());
}

TEST(RawAudioPlayer, PlaysAtTheVolumeItIsGiven)
{
    waitForInitialOutput();
    RawAudioPlayer player;
    ASSERT_TRUE(player.setAudioParams(RawAudioPlayer::makeFormat(kRate, 1, 16)));
    player.setVolume(0.25);
    EXPECT_DOUBLE_EQ(player.volume(), 0.25);
    const auto heard = recordWhile("speakers.monitor", player,
                                   [&] { ASSERT_GE(player.playPCMData(tone(1000, 0.5)), 0); });
    ASSERT_FALSE(heard.empty());
    const int peak = std::abs(*std::max_element(heard.begin(), heard.end(), [](auto a, auto b) {
        return std::abs(int(a)) < std::abs(int(b));
    }));
    // Half of full scale at a quarter of the volume; how the system maps the volume is its own.
    EXPECT_LT(peak, 16384 * 0.6);
    EXPECT_GT(peak, 300);
    player.setVolume(7);
    EXPECT_DOUBLE_EQ(player.volume(), 1.0);
}
