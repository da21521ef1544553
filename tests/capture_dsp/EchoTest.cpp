/*
 * Simulates a room at 16 kHz and measures how much echo the bridge removes and how much speech it
 * keeps. A noise signal goes to the render side, and its delayed copies plus a later synthetic
 * voice form the microphone signal. Both are fed in 10 ms frames, render before capture, and the
 * energy of input and output is compared over separate time windows. The echo window has no speech
 * and the speech window has no far end, so each figure measures one thing. A second case leaves
 * the canceller off and expects the echo back sample for sample.
 */
#include "Bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace capture_dsp_test {
namespace {

constexpr int kSeconds = 9;
// 144000 samples, which is exactly 900 frames of 160, so the frame loop leaves no remainder.
constexpr int kSamples = kSeconds * kRate;
constexpr int kEchoDelay = 60 * kRate / 1000;
// Measuring starts after five seconds to give the canceller time to adapt.
constexpr int kSettledFrom = 5 * kRate;
constexpr int kFarEndStops = 8 * kRate;
// Speech begins 4000 samples after the far end stops. The longest echo path is 960 + 170 = 1130
// samples, so the echo has died out by then.
constexpr int kNearSpeechFrom = kFarEndStops + kRate / 4;

/// Far-end noise bursts of 400 ms with 200 ms pauses, until the far end falls silent.
std::vector<float> farEnd(unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 3000.0f);
    std::vector<float> signal(kSamples, 0.0f);
    for (int i = 0; i < kFarEndStops; ++i) {
        // The period is 9600 samples with noise in the first 6400: sample 6399 is noise, 6400 to
        // 9599 are silent and 9600 starts the next burst.
        if (i % (kRate * 6 / 10) < kRate * 4 / 10)
            signal[i] = noise(random);
    }
    return signal;
}

/// The loudspeaker heard by the microphone: the direct path 60 ms late and two reflections.
std::vector<float> roomEcho(const std::vector<float>& far)
{
    const struct {
        int delay;
        float gain;
    } taps[] = {{kEchoDelay, 0.5f}, {kEchoDelay + 45, 0.2f}, {kEchoDelay + 170, -0.1f}};
    std::vector<float> echo(far.size(), 0.0f);
    for (std::size_t i = 0; i < far.size(); ++i) {
        for (const auto& [delay, gain] : taps) {
            // The first samples have no far-end sound behind them yet; without this test the index
            // would wrap below zero.
            if (i >= std::size_t(delay))
                echo[i] += gain * far[i - delay];
        }
    }
    return echo;
}

/// A voiced talker: a 180 Hz harmonic series with a slow syllable envelope.
std::vector<float> nearSpeech()
{
    std::vector<float> speech(kSamples, 0.0f);
    for (int i = kNearSpeechFrom; i < kSamples; ++i) {
        const double t = double(i) / kRate;
        double voiced = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic)
            voiced += std::sin(2 * M_PI * 180 * harmonic * t) / harmonic;
        // The envelope swings between 0.2 and 1.0 three times a second, so the voice gets quiet
        // but never stops.
        speech[i] = float(2500 * voiced * (0.6 + 0.4 * std::sin(2 * M_PI * 3 * t)));
    }
    return speech;
}

int16_t toSample(float value)
{
    // The bounds are long because std::clamp needs the same type as lround returns.
    return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
}

double energy(const std::vector<int16_t>& signal, int from, int to)
{
    double sum = 0;
    // The range excludes its end. The sum is a double because two full-scale squares already
    // exceed a 32-bit int.
    for (int i = from; i < to; ++i)
        sum += double(signal[i]) * signal[i];
    return sum;
}

double decibels(double ratio)
{
    // The ratio is one of energies, hence the factor 10: a ratio of 1000 is 30 dB.
    return 10 * std::log10(ratio);
}

TEST(BridgeEcho, EchoOfTheFarEndFallsAndNearSpeechSurvives)
{
    ApmBridgeConfig config = ApmBridge_GetDefaultConfig();
    config.echo_canceller_enabled = 2; // any non-zero value is true
    config.noise_suppression_enabled = 1;
    const Bridge bridge = makeBridge(config);
    ASSERT_TRUE(bridge);

    const std::vector<float> far = farEnd(20240611);
    const std::vector<float> echo = roomEcho(far);
    const std::vector<float> speech = nearSpeech();
    std::vector<int16_t> microphone(kSamples), output(kSamples), render(kFrame);
    for (int i = 0; i < kSamples; ++i)
        microphone[i] = toSample(echo[i] + speech[i]);

    // The far-end frame goes in before the microphone frame that is processed against it, and the
    // delay is set again before every capture frame.
    for (int start = 0; start + kFrame <= kSamples; start += kFrame) {
        for (int i = 0; i < kFrame; ++i)
            render[i] = toSample(far[start + i]);
        ASSERT_EQ(ApmBridge_ProcessReverseStream_Int16(bridge.get(), render.data(), kRate, 1, kRate,
                                                       1, render.data()),
                  APM_BRIDGE_OK);
        ASSERT_EQ(ApmBridge_SetStreamDelayMs(bridge.get(), 20), APM_BRIDGE_OK);
        ASSERT_EQ(ApmBridge_ProcessStream_Int16(bridge.get(), microphone.data() + start, kRate, 1,
                                                kRate, 1, output.data() + start),
                  APM_BRIDGE_OK);
    }

    const double echoIn = energy(microphone, kSettledFrom, kFarEndStops);
    const double echoOut = energy(output, kSettledFrom, kFarEndStops);
    // Thirty decibels leaves at most a thousandth of the echo energy. The floor of 1.0 avoids
    // dividing by zero if the output is fully silent.
    EXPECT_GE(decibels(echoIn / std::max(echoOut, 1.0)), 30.0);

    // The first quarter second of speech is skipped, leaving samples 136000 to 143999. Above -6 dB
    // means that more than about a quarter of the energy survives.
    const double speechIn = energy(microphone, kNearSpeechFrom + kRate / 4, kSamples);
    const double speechOut = energy(output, kNearSpeechFrom + kRate / 4, kSamples);
    EXPECT_GT(decibels(speechOut / speechIn), -6.0);

    const ApmBridgeStats stats = ApmBridge_GetStatistics(bridge.get());
    EXPECT_EQ(stats.echo_return_loss_enhancement_valid, 1);
    EXPECT_EQ(stats.delay_ms_valid, 1);
}

TEST(BridgeEcho, WithoutTheCancellerTheEchoPassesUnchanged)
{
    const Bridge bridge = makeBridge(ApmBridge_GetDefaultConfig());
    ASSERT_TRUE(bridge);
    // One second of this signal holds two noise bursts, so the exact comparison below is not made
    // on silence.
    const std::vector<float> echo = roomEcho(farEnd(7));
    std::vector<int16_t> microphone(kRate), output(kRate);
    for (int i = 0; i < kRate; ++i)
        microphone[i] = toSample(echo[i]);
    for (int start = 0; start + kFrame <= kRate; start += kFrame) {
        ASSERT_EQ(ApmBridge_ProcessStream_Int16(bridge.get(), microphone.data() + start, kRate, 1,
                                                kRate, 1, output.data() + start),
                  APM_BRIDGE_OK);
    }
    EXPECT_EQ(output, microphone);
}

}
}
