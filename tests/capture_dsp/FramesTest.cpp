/*
 * Pushes single 10 ms frames through the bridge and compares the output with the input or with a
 * gain computed here. It starts with every stage off, where frames must come back unchanged, then
 * adds resampling, the capture level adjustment and the pre-amplifier. Gains come either from the
 * configuration at creation or from runtime setters on a live bridge, and the cases show when each
 * takes effect. Expected int16 values are rounded and clipped by the local helpers, so many
 * comparisons can be exact.
 */
#include "Bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace capture_dsp_test {
namespace {

int16_t scaled(int16_t sample, float gain)
{
    // Rounds before clipping: -9903 at gain 0.25 is -2475.75 and gives -2476, while -10000 at gain
    // 4 is -40000 and gives -32768.
    return static_cast<int16_t>(std::clamp(std::nearbyint(sample * gain), -32768.0f, 32767.0f));
}

// Rounds and clips in every call, so nesting two calls models two gains in a row, including
// clipping at the first.
std::vector<int16_t> scaledFrame(const std::vector<int16_t>& frame, float gain)
{
    std::vector<int16_t> out;
    for (int16_t sample : frame)
        out.push_back(scaled(sample, gain));
    return out;
}

std::vector<int16_t> captureInt16(ApmBridge* bridge, const std::vector<int16_t>& frame)
{
    // The destination starts at 7, so a call that reports success without writing would be noticed
    // by the caller's comparison.
    std::vector<int16_t> out(frame.size(), 7);
    // A non-fatal check, because the fatal form needs a function that returns void. Some callers
    // drop the result and use this just to move the bridge on by one frame.
    EXPECT_EQ(ApmBridge_ProcessStream_Int16(bridge, frame.data(), kRate, 1, kRate, 1, out.data()),
              APM_BRIDGE_OK);
    return out;
}

ApmBridgeConfig levelAdjusted(float pre, float post)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    config.capture_level_adjustment_enabled = 1;
    config.capture_pre_gain_factor = pre;
    config.capture_post_gain_factor = post;
    return config;
}

TEST(BridgeFrames, WithEveryStageOffASeparateDestinationStillGetsTheFrame)
{
    // One bridge takes all four formats in turn, so the case also covers changing rate and channel
    // count between frames.
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    for (const auto& [rate, channels] :
         {std::pair<int, std::size_t>{kRate, 1}, {kRate, 2}, {48000, 1}, {48000, 2}}) {
        // Frames are interleaved and last 10 ms: 48000 Hz with two channels makes 480 * 2 = 960
        // samples.
        const std::vector<int16_t> frame = rampFrame(std::size_t(rate / 100) * channels);
        std::vector<int16_t> out(frame.size(), 7);
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(ApmBridge_ProcessStream_Int16(bridge.get(), frame.data(), rate, channels,
                                                    rate, channels, out.data()),
                      APM_BRIDGE_OK);
            EXPECT_EQ(out, frame) << rate << " Hz, " << channels << " channels";
        }
        // The buffer already equals the frame after the capture rounds. Without refilling it, a
        // render call that wrote nothing would pass.
        std::fill(out.begin(), out.end(), 7);
        ASSERT_EQ(ApmBridge_ProcessReverseStream_Int16(bridge.get(), frame.data(), rate, channels,
                                                       rate, channels, out.data()),
                  APM_BRIDGE_OK);
        EXPECT_EQ(out, frame) << rate << " Hz, " << channels << " channels, render";
    }

    std::vector<float> samples(kFrame), out(kFrame, 7.0f);
    for (int i = 0; i < kFrame; ++i)
        samples[i] = 0.5f * std::sin(0.05f * float(i));
    const float* source[] = {samples.data()};
    float* destination[] = {out.data()};
    ASSERT_EQ(ApmBridge_ProcessStream_Float(bridge.get(), source, kRate, 1, kRate, 1, destination),
              APM_BRIDGE_OK);
    for (int i = 0; i < kFrame; ++i)
        EXPECT_NEAR(out[i], samples[i], 1e-6f) << i;
}

TEST(BridgeFrames, AFrameThatChangesRateComesOutAtTheNewRate)
{
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    constexpr int kHighRate = 48000;
    // 480 samples go in and 160 come out, both 10 ms long.
    std::vector<int16_t> frame(kHighRate / 100);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(i) / kHighRate));
    double energy = 0;
    for (int round = 0; round < 5; ++round) {
        std::vector<int16_t> out(kFrame, 0);
        ASSERT_EQ(ApmBridge_ProcessStream_Int16(bridge.get(), frame.data(), kHighRate, 1, kRate, 1,
                                                out.data()),
                  APM_BRIDGE_OK);
        // Cleared in each round, so just the fifth frame is judged, after the resampler has filled
        // with earlier audio.
        energy = 0;
        for (int16_t s : out)
            energy += double(s) * s;
    }
    // A 8000-amplitude sine carries 8000² / 2 per sample.
    EXPECT_NEAR(energy / kFrame, 8000.0 * 8000.0 / 2, 8000.0 * 8000.0 / 2 * 0.2);
}

TEST(BridgeFrames, CaptureLevelAdjustmentScalesBeforeAndAfterProcessing)
{
    const std::vector<int16_t> frame = rampFrame(kFrame);
    const struct {
        float pre, post;
    } cases[] = {{2.0f, 1.0f}, {1.0f, 0.5f}, {4.0f, 0.25f}, {0.5f, 1.0f}};
    for (const auto& [pre, post] : cases) {
        const Bridge bridge = makeBridge(levelAdjusted(pre, post));
        ASSERT_TRUE(bridge);
        // Saturation happens at the pre-gain: a sample clipped there stays clipped.
        const std::vector<int16_t> expected = scaledFrame(scaledFrame(frame, pre), post);
        EXPECT_EQ(captureInt16(bridge.get(), frame), expected) << pre << " " << post;

        // The same frame is processed with source and destination in one buffer, which must give
        // the same samples.
        std::vector<int16_t> inPlace = frame;
        ASSERT_EQ(ApmBridge_ProcessStream_Int16(bridge.get(), inPlace.data(), kRate, 1, kRate, 1,
                                                inPlace.data()),
                  APM_BRIDGE_OK);
        EXPECT_EQ(inPlace, expected);
    }
}

TEST(BridgeFrames, DisabledLevelAdjustmentIgnoresItsFactors)
{
    // Factors of 3 would change nearly every sample, so an unchanged frame shows that the switch
    // is what counts.
    ApmBridgeConfig config = levelAdjusted(3.0f, 3.0f);
    config.capture_level_adjustment_enabled = 0;
    const Bridge bridge = makeBridge(config);
    ASSERT_TRUE(bridge);
    const std::vector<int16_t> frame = rampFrame(kFrame);
    EXPECT_EQ(captureInt16(bridge.get(), frame), frame);
    ApmBridge_SetRuntimeCapturePostGain(bridge.get(), 2.0f);
    // Without the level adjustment and without a pre-amplifier, a runtime pre-gain has nowhere
    // to act.
    ApmBridge_SetRuntimeCapturePreGain(bridge.get(), 2.0f);
    // Checked on two frames because a runtime setting may show its effect one frame late.
    EXPECT_EQ(captureInt16(bridge.get(), frame), frame);
    EXPECT_EQ(captureInt16(bridge.get(), frame), frame);
}

TEST(BridgeFrames, RuntimeGainsChangeTheLevelAdjustmentAndSurviveAMissingRecord)
{
    const Bridge bridge = makeBridge(levelAdjusted(1.0f, 1.0f));
    ASSERT_TRUE(bridge);
    // The smaller step keeps the ramp between -10000 and -7933. The combined gain of 3 then
    // reaches -30000 at most, so nothing clips.
    const std::vector<int16_t> frame = rampFrame(kFrame, 13);
    ApmBridge_SetRuntimeCapturePreGain(bridge.get(), 2.0f);
    ApmBridge_SetRuntimeCapturePostGain(bridge.get(), 1.5f);
    const std::vector<int16_t> expected = scaledFrame(scaledFrame(frame, 2.0f), 1.5f);
    // Here the runtime gains already act on the first frame after they are set.
    EXPECT_EQ(captureInt16(bridge.get(), frame), expected);

    // A null record is refused and must leave the running gains as they were, which the next frame
    // confirms.
    EXPECT_EQ(ApmBridge_ApplyConfig(bridge.get(), nullptr), APM_BRIDGE_NULL_POINTER);
    EXPECT_EQ(captureInt16(bridge.get(), frame), expected);

    // Applying the defaults switches the adjustment off, so the gains set at runtime no longer
    // act.
    const ApmBridgeConfig plain = ApmBridge_GetDefaultConfig();
    EXPECT_EQ(ApmBridge_ApplyConfig(bridge.get(), &plain), APM_BRIDGE_OK);
    EXPECT_EQ(captureInt16(bridge.get(), frame), frame);
}

TEST(BridgeFrames, FloatFramesTakeTheLevelAdjustmentToo)
{
    const Bridge bridge = makeBridge(levelAdjusted(2.0f, 0.75f));
    ASSERT_TRUE(bridge);
    std::vector<float> samples(kFrame), out(kFrame, 7.0f);
    for (int i = 0; i < kFrame; ++i)
        samples[i] = 0.25f * std::sin(0.05f * float(i));
    const float* source[] = {samples.data()};
    float* destination[] = {out.data()};
    ASSERT_EQ(ApmBridge_ProcessStream_Float(bridge.get(), source, kRate, 1, kRate, 1, destination),
              APM_BRIDGE_OK);
    for (int i = 0; i < kFrame; ++i)
        EXPECT_NEAR(out[i], samples[i] * 1.5f, 1e-5f) << i;
}

TEST(BridgeFrames, RuntimePreGainWithoutLevelAdjustmentDrivesThePreAmplifier)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    // With the level adjustment left off, the pre-amplifier is the stage that a runtime pre-gain
    // can reach.
    config.pre_amplifier_enabled = 1;
    const Bridge bridge = makeBridge(config);
    ASSERT_TRUE(bridge);
    const std::vector<int16_t> frame = rampFrame(kFrame, 13);
    ApmBridge_SetRuntimeCapturePreGain(bridge.get(), 2.0f);
    // Runtime settings reach the processor with the next frame.
    captureInt16(bridge.get(), frame);
    const std::vector<int16_t> out = captureInt16(bridge.get(), frame);
    for (int i = 0; i < kFrame; ++i)
        EXPECT_NEAR(out[i], scaled(frame[i], 2.0f), 1) << i;
    // The pre-amplifier only amplifies: an attenuation is not passed on.
    ApmBridge_SetRuntimeCapturePreGain(bridge.get(), 0.5f);
    // This frame is thrown away so that a gain of 0.5, had it been passed on, would be visible in
    // the next one. The output must still be twice the input.
    captureInt16(bridge.get(), frame);
    const std::vector<int16_t> still = captureInt16(bridge.get(), frame);
    for (int i = 0; i < kFrame; ++i)
        EXPECT_NEAR(still[i], scaled(frame[i], 2.0f), 1) << i;
}

TEST(BridgeFrames, ConfiguredPreAmplifierGainActs)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    config.pre_amplifier_enabled = 1;
    config.pre_amplifier_gain = 3.0f;
    const Bridge bridge = makeBridge(config);
    ASSERT_TRUE(bridge);
    // The ramp stays between -10000 and -8887, so a gain of 3 reaches -30000 and does not clip.
    const std::vector<int16_t> frame = rampFrame(kFrame, 7);
    // A gain given at creation acts from the first frame, so no frame has to be discarded
    // beforehand.
    const std::vector<int16_t> out = captureInt16(bridge.get(), frame);
    for (int i = 0; i < kFrame; ++i)
        EXPECT_NEAR(out[i], scaled(frame[i], 3.0f), 1) << i;
}

}
}
