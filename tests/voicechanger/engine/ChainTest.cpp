/*
 * Checks the effect chain on its own, on floating-point samples processed in place and without the
 * engine's conversion to 16 bits. A chain is configured with the sample rate first, then given a
 * preset, then run over a signal. Some tests read back the settings the chain derived from the
 * preset; the others infer the order and strength of the effects from what a click or a sine turns
 * into.
 */
#include "Signals.h"

#include "voicechanger/engine/VoiceEffectChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace voice_effects_test {
namespace {

using lumiaro::VoiceEffectChain;
using lumiaro::VoicePresetParams;

// Shifts nothing and leaves the optional effects at zero; the gate and the soft clip still act,
// which is what two of the tests below measure.
VoicePresetParams neutral()
{
    return pitchOnly(0);
}

// The rate comes before the preset because the echo delay is given in milliseconds but kept in
// samples.
VoiceEffectChain chainWith(const VoicePresetParams& preset)
{
    VoiceEffectChain chain;
    chain.configure(kRate);
    chain.apply(preset);
    return chain;
}

float peak(const std::vector<float>& samples)
{
    float found = 0;
    for (float x : samples)
        found = std::max(found, std::fabs(x));
    return found;
}

TEST(VoiceChain, SettingsAreClampedAsThePresetRulesSay)
{
    struct Expect {
        int bits, hold;
        float feedback, depth, reverb;
    };
    // Row a is clamped throughout: 1 bit becomes 2, a hold of 0 becomes 1, feedback 0.9 becomes
    // 0.85, depth 2 becomes 1 and reverb 1.0 becomes 0.92. Fractions are cut off, not rounded: 2.9
    // bits give 2, 3.5 give 3, and a hold of 2.7 gives 2.
    const struct {
        VoicePresetParams preset;
        Expect expect;
    } cases[] = {
        {{L"a", 0, 1, 0, 0, 0, 0.9f, 0, 1, 0, 0, 0, 2, 1.0f, 0}, {2, 1, 0.85f, 1, 0.92f}},
        {{L"b", 0, 1, 0, 0, 0, 0.5f, 0, 20, 2.7f, 0, 0, 0.5f, 0.5f, 0}, {16, 2, 0.5f, 0.5f, 0.5f}},
        {{L"c", 0, 1, 0, 0, 0, 0, 0, 2.9f, -3, 0, 0, 0, 0, 0}, {2, 1, 0, 0, 0}},
        {{L"d", 0, 1, 0, 0, 0, 0, 0, 3.5f, 1, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0}},
    };
    for (const auto& [preset, expect] : cases) {
        const VoiceEffectChain chain = chainWith(preset);
        EXPECT_EQ(chain.crushBits(), expect.bits) << preset.crushBits;
        EXPECT_EQ(chain.crushHold(), expect.hold) << preset.crushDownsample;
        EXPECT_FLOAT_EQ(chain.echoFeedback(), expect.feedback);
        EXPECT_FLOAT_EQ(chain.tremoloDepth(), expect.depth);
        EXPECT_FLOAT_EQ(chain.reverbFeedback(), expect.reverb);
    }
}

TEST(VoiceChain, AnEchoDelayOfZeroKeepsThePreviousDelay)
{
    VoiceEffectChain chain = chainWith(lumiaro::kVoicePresets[1]);
    EXPECT_FLOAT_EQ(chain.echoDelay(), 272); // 17 ms at 16 kHz
    chain.apply(lumiaro::kVoicePresets[0]);
    EXPECT_FLOAT_EQ(chain.echoDelay(), 272);
    // A chain that never received a delay reports 1 sample, so the 272 above was carried over from
    // the earlier preset.
    EXPECT_FLOAT_EQ(chainWith(neutral()).echoDelay(), 1);
}

TEST(VoiceChain, TheRingModulatorRunsBeforeTheEcho)
{
    // The ring starts at phase 0 and so silences a click at the first sample; run after the echo,
    // it would let the click's repeat through.
    VoicePresetParams preset = neutral();
    preset.ringModHz = 50;
    preset.ringModMix = 1;
    preset.echoDelayMs = 17;
    preset.echoFeedback = 0.5f;
    preset.echoMix = 1;
    VoiceEffectChain chain = chainWith(preset);
    std::vector<float> click(1000, 0.0f);
    click[0] = 0.8f;
    chain.process(click);
    // Exact zero is expected: the click is multiplied by zero before the echo can store it, so
    // nothing is left to repeat.
    EXPECT_EQ(peak(click), 0.0f);

    // The counterpart without the ring: the click has to return 272 samples later, or the silence
    // above would prove nothing.
    preset.ringModMix = 0;
    VoiceEffectChain echoOnly = chainWith(preset);
    std::vector<float> repeated(1000, 0.0f);
    repeated[0] = 0.8f;
    echoOnly.process(repeated);
    EXPECT_GT(std::fabs(repeated[272]), 0.1f);
}

TEST(VoiceChain, EchoRepeatsAtItsDelayWithItsFeedback)
{
    VoicePresetParams preset = neutral();
    preset.echoDelayMs = 17;
    preset.echoFeedback = 0.5f;
    preset.echoMix = 1;
    VoiceEffectChain chain = chainWith(preset);
    std::vector<float> signal = sine(1000, 4000, 0.2);
    // The tone stops at sample 1600, so what follows is echo alone.
    std::fill(signal.begin() + 1600, signal.end(), 0.0f);
    chain.process(signal);
    // The first repeat is the unfiltered delayed sample times the feedback.
    const auto rms = [&](int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += double(signal[i]) * signal[i];
        return std::sqrt(sum / (to - from));
    };
    const double tone = rms(1000, 1600);
    // The first repeat fills samples 1600 to 1872; 40 samples are left out at either end to avoid
    // the edges. The delay holds exactly 17 cycles of 1000 Hz, so the repeats add up in phase.
    const double repeat = rms(1600 + 40, 1600 + 272 - 40);
    EXPECT_NEAR(repeat / tone, 0.5, 0.08);
}

TEST(VoiceChain, TheGateStartsClosedAndOpensOnSound)
{
    VoiceEffectChain chain = chainWith(neutral());
    EXPECT_EQ(chain.gateEnvelope(), 0.0f);
    // A quiet tone, −34 dB: the first samples are nearly shut out, later ones pass.
    std::vector<float> tone = sine(1000, 800, 0.02);
    const std::vector<float> original = tone;
    chain.process(tone);
    // Starts at 1 because a sine's first sample is zero, and zero is not less than zero.
    for (int i = 1; i < 4; ++i)
        EXPECT_LT(std::fabs(tone[i]), 0.3f * std::fabs(original[i])) << i;
    // The threshold is −45 dB, about 0.0056, which a tone of amplitude 0.02 lies well above.
    EXPECT_GT(chain.gateEnvelope(), std::pow(10.0f, -2.25f));
    for (int i = 700; i < 704; ++i)
        EXPECT_NEAR(tone[i], original[i], 0.1f * 0.02f) << i;
}

TEST(VoiceChain, TheOutputIsSoftClippedBelowFullScale)
{
    VoiceEffectChain chain = chainWith(neutral());
    std::vector<float> loud = sine(500, 4000, 3.0);
    chain.process(loud);
    EXPECT_LT(peak(loud), 1.0f);
    // The lower bound shows that the curve saturates close to full scale rather than simply
    // turning the signal down; a hard clip would reach 1.0 and fail the line above.
    EXPECT_GT(peak(loud), 0.99f);
}

}
}
