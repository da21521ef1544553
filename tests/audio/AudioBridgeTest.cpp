/*
 * Checks the queue of float samples, the bridge that plays them on a virtual cable, and the
 * manager that lends one counted bridge to several users. The queue cases work on plain vectors.
 * The playing cases load a null sink as the cable first, because a manager that finds none gives
 * no bridge, then write samples at the bridge's rate and record the cable's monitor at 16000 Hz.
 * Sound and device loss arrive in real time, so those cases wait on a condition with a time limit.
 */
#include "audio/bridge/AudioBridge.h"
#include "../support/LogCapture.h"
#include "PlaybackSound.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "audio/bridge/SampleRing.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

using lumiaro::AudioBridge;
using lumiaro::AudioBridgeManager;
using lumiaro::SampleRing;

namespace {

// An upper limit, not a delay: a wait ends as soon as its signal comes.
constexpr int kPatienceMs = 10000;

/// A virtual cable whose device runs at another rate than the bridge's samples.
int loadCable(int rate = 44100)
{
    return sound::loadNullSink("cable", "CABLE Input", rate);
}

// Empties the ring as one channel. The vector is sized before the read, because reading lowers the
// ring's size.
std::vector<float> readAll(SampleRing& ring)
{
    std::vector<float> out(ring.size());
    ring.read(out, 1);
    return out;
}

}

TEST(SampleRing, KeepsTheNewestSamplesWhenFull)
{
    SampleRing ring(AudioBridge::kRingSamples);
    // One sample more than fits: the values run from 0 to kRingSamples, so the 0 is pushed out and
    // 1 becomes the oldest.
    std::vector<float> samples(AudioBridge::kRingSamples + 1);
    std::iota(samples.begin(), samples.end(), 0.0f);
    ring.write(samples);
    ASSERT_EQ(ring.size(), AudioBridge::kRingSamples);
    const std::vector<float> kept = readAll(ring);
    EXPECT_EQ(kept.front(), 1.0f);
    EXPECT_EQ(kept.back(), float(AudioBridge::kRingSamples));
}

TEST(SampleRing, MixesOntoWhatIsQueuedClipsTheSumsAndAppendsTheRest)
{
    SampleRing ring(8);
    ring.write(std::vector<float>{0.5f, -0.5f, 0.1f});
    // The first three values are added to the queue: 0.5 + 0.75 = 1.25 is clipped to 1, -1.25 to
    // -1, and 0.1 + 0.1 gives 0.2. The last two find nothing queued and are appended.
    ring.mix(std::vector<float>{0.75f, -0.75f, 0.1f, 0.3f, 0.4f});
    EXPECT_EQ(readAll(ring), (std::vector<float>{1.0f, -1.0f, 0.2f, 0.3f, 0.4f}));
}

TEST(SampleRing, ReadsEachSampleIntoEveryChannelAndPadsWithSilence)
{
    SampleRing ring(8);
    // The 9.0 lies outside the sample range, so it shows whether a read touched the buffer. A read
    // from an empty ring returns false and leaves it as it was.
    std::vector<float> frames(6, 9.0f);
    EXPECT_FALSE(ring.read(frames, 2)) << "an empty ring reads as silence flagged as such";
    EXPECT_EQ(frames, std::vector<float>(6, 9.0f));
    ring.write(std::vector<float>{0.25f, -0.25f});
    // Six floats in two channels are three frames. The two queued samples fill two of them, the
    // third becomes zeros, and a partly filled read still returns true.
    EXPECT_TRUE(ring.read(frames, 2));
    EXPECT_EQ(frames, (std::vector<float>{0.25f, 0.25f, -0.25f, -0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(ring.size(), 0u);
}

TEST(AudioBridgeManager, WithoutACableGivesNoBridgeAndSaysWhy)
{
    AudioBridgeManager manager;
    QSignalSpy error(&manager, &AudioBridgeManager::error);
    EXPECT_EQ(manager.acquire(), nullptr);
    ASSERT_EQ(error.count(), 1);
    EXPECT_EQ(error.at(0).at(0).toString(), "未找到 VB-Cable 设备，请确认已安装");
    // A failed acquire counts no reference, so no release is owed for it.
    EXPECT_EQ(manager.refCount(), 0);
}

TEST(HeardSound, ATonesPitchIsMeasuredAcrossTheDropoutsOfAStarvedStream)
{
    // A stream that runs dry now and then plays stretches of the tone between moments of
    // digital silence; the stretches go on where the last one stopped, out of phase with time.
    const std::vector<std::int16_t> tone = sound::toPcm16(sound::sine(700, 16000, 1.0, 0.5));
    std::vector<std::int16_t> played;
    for (std::size_t at = 0, n = 0; at < tone.size(); ++n) {
        // Stretches cycle through 320, 480 and 640 samples and gaps through 80, 200, 320 and 440,
        // so the pattern repeats only after twelve rounds. The minimum keeps the last stretch
        // inside the tone.
        const std::size_t stretch = std::min<std::size_t>(320 + 160 * (n % 3), tone.size() - at);
        played.insert(played.end(), tone.begin() + at, tone.begin() + at + stretch);
        played.insert(played.end(), 80 + 120 * (n % 4), 0);
        at += stretch;
    }
    EXPECT_NEAR(sound::dominantFrequency(tone, 16000), 700, 1);
    EXPECT_NEAR(sound::dominantFrequency(played, 16000), 700, 1);
}

TEST(AudioBridgeManager, PlaysFortyEightKilohertzSamplesAtTheirOwnPitchOnTheCable)
{
    // The cable's rate differs from the samples' on purpose: 48000 Hz samples played unconverted
    // at 44100 Hz would sound at about 919 Hz, far outside the 3 Hz allowed below.
    loadCable(44100);
    AudioBridgeManager manager;
    AudioBridge* bridge = manager.acquire();
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->IsRunning());

    sound::Recorder recorder("cable.monitor", 16000);
    const std::vector<float> tone = sound::sine(1000, AudioBridge::kSampleRate, 1.0);
    // The tone goes out once the recording is under way, so that none of it plays unheard.
    (void)QTest::qWaitFor([&] { return recorder.heard().size() >= 1600; }, 10'000);
    bridge->WriteSamples(tone.data(), static_cast<std::uint32_t>(tone.size()));
    // The second of sound plays in real time, and on a busy machine it may start late: the
    // recording ends once a second of sound has been followed by a moment of quiet.
    (void)QTest::qWaitFor(
        [&] {
            const std::vector<std::int16_t> sofar = recorder.heard();
            const auto sound = sound::audible(sofar);
            // 3200 samples are 200 ms at 16000 Hz. The size is tested first, as stepping back 3200
            // from the end of a shorter recording would leave the vector.
            const bool quietSince = !sound.empty() && sofar.size() >= 3200
                                    && sound::audible({sofar.end() - 3200, sofar.end()}).empty();
            // A pause alone does not end the wait: about 0.94 s of sound must have been heard too,
            // so a long dropout early on is not taken for the end.
            return sound.size() >= 15'000 && quietSince;
        },
        10'000);
    const auto heard = sound::audible(recorder.stop());

    EXPECT_NEAR(sound::dominantFrequency(heard, 16000), 1000, 3);
    EXPECT_NEAR(double(sound::withoutDropouts(heard).size()) / 16000, 1.0, 0.1);
    manager.release();
}

TEST(AudioBridgeManager, SharesOneBridgeUntilTheLastRelease)
{
    loadCable();
    AudioBridgeManager manager;
    testing_support::LogCapture log;
    AudioBridge* first = manager.acquire();
    AudioBridge* second = manager.acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager.refCount(), 2);

    manager.release();
    EXPECT_TRUE(first->IsRunning());
    manager.release();
    EXPECT_EQ(manager.refCount(), 0);
    EXPECT_EQ(log.count("last reference released, stopping bridge"), 1);
    // One release too many is logged and leaves the count at 0 instead of taking it below.
    manager.release();
    EXPECT_EQ(log.count("release called but ref_count_=0"), 1);
    EXPECT_EQ(manager.refCount(), 0);
}

TEST(AudioBridgeManager, TellsItsUsersWhenTheCableGoesAndStartsAFreshBridgeLater)
{
    const int cable = loadCable();
    AudioBridgeManager manager;
    QSignalSpy lost(&manager, &AudioBridgeManager::deviceLost);
    AudioBridge* bridge = manager.acquire();
    ASSERT_NE(bridge, nullptr);

    sound::unload(cable);
    ASSERT_TRUE(lost.wait(kPatienceMs));
    // Losing the device stops the bridge but does not give back the reference: the user still
    // holds the pointer and still has to release it.
    EXPECT_FALSE(bridge->IsRunning());
    const std::vector<float> ignored(480, 0.5f);
    // Writing to a stopped bridge must be harmless, since a user may do so before it has handled
    // the loss.
    bridge->WriteSamples(ignored.data(), 480);
    manager.release();
    EXPECT_EQ(manager.refCount(), 0);

    loadCable();
    AudioBridge* fresh = manager.acquire();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsRunning());
    manager.release();
}

TEST(AudioBridge, StartFailsWhenTheSelectedDeviceIsGone)
{
    const int cable = loadCable();
    AudioBridge bridge;
    const QString id = AudioBridge::FindVBCableDevice();
    ASSERT_EQ(id, "cable");
    ASSERT_TRUE(bridge.SelectDevice(id));
    EXPECT_FALSE(bridge.SelectDevice("nowhere"));
    // The device goes between selection and start, so a successful selection is no promise that
    // the start will succeed.
    sound::unload(cable);

    EXPECT_FALSE(bridge.Start());
    EXPECT_FALSE(bridge.IsRunning());
}

TEST(AudioBridge, ListsTheOutputsWithTheirNames)
{
    loadCable();
    const auto devices = AudioBridge::EnumerateRenderDevices();
    EXPECT_TRUE(
        devices.contains(qMakePair(QStringLiteral("speakers"), QStringLiteral("Speakers"))));
    EXPECT_TRUE(
        devices.contains(qMakePair(QStringLiteral("cable"), QStringLiteral("CABLE Input"))));
}
