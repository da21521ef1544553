/*
 * Runs mono float samples in place through a fixed row of voice effects. configure sizes the delay
 * lines and designs the filters for a sample rate. apply turns a preset into limited settings and
 * uses that rate for the echo delay, so configure has to come first. process then runs the stages
 * that are switched on and ends with finish. Phases, delay lines, filter memories and the held
 * crusher sample stay in the object and carry over from one block to the next.
 */
#include "voicechanger/engine/VoiceEffectChain.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace lumiaro {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A loop gain below 1 makes each round quieter than the last, so echoes and reverb die away
// instead of building up.
constexpr float kMaxEchoFeedback = 0.85f;
constexpr float kMaxTremoloDepth = 1.0f;
constexpr float kMaxReverbFeedback = 0.92f;
constexpr int kMaxCrushBits = 16;
constexpr int kMinCrushBits = 2;

constexpr double kEchoLineSeconds = 0.1;
constexpr double kEchoLoopHz = 3000;
constexpr double kCrushSmoothingHz = 6000;
constexpr double kCombLineSeconds = 0.1;
constexpr std::array<double, 4> kCombMs = {29.7, 37.1, 41.1, 43.7};
constexpr double kCombDampingHz = 2500;
constexpr double kAllPassLineSeconds = 0.02;
constexpr std::array<double, 2> kAllPassMs = {5, 1.7};
constexpr float kAllPassGain = 0.5f;
constexpr double kOutputHighPassHz = 60;
constexpr double kOutputLowPassHz = 14000;

// The level is an amplitude, so the decibels are divided by 20: 10^(-45 / 20) is about 0.0056.
const float kGateThreshold = float(std::pow(10.0, -2.25)); // −45 dB
constexpr double kGateAttackSeconds = 0.001;
constexpr double kGateReleaseSeconds = 0.05;

// One subtraction is enough as long as a step is at most a full turn. Keeping the phase small also
// keeps the sine precise however long the voice runs.
void advance(double& phase, double step)
{
    phase += step;
    if (phase > kTwoPi)
        phase -= kTwoPi;
}

}

void MaskedLine::allocate(int minimumLength)
{
    // Masking needs a power of two: 0.1 s at 16 kHz asks for 1600 samples and gets 2048 with mask
    // 2047. The 32-bit counter may overflow, as 2^32 is a multiple of the length.
    const auto length = std::bit_ceil(std::uint32_t(std::max(1, minimumLength)));
    samples.assign(length, 0.0f);
    counter = 0;
    mask = length - 1;
}

void VoiceEffectChain::configure(float sampleRate)
{
    const double fs = sampleRate;
    m_sampleRate = sampleRate;
    m_echo.sampleRate = sampleRate;
    m_echo.line.allocate(int(kEchoLineSeconds * fs));
    m_echo.loopFilter.designLowPass(kEchoLoopHz, fs);

    m_crushRate = sampleRate;
    m_crushSmoothing.designLowPass(kCrushSmoothingHz, fs);

    m_tremoloRate = sampleRate;

    m_reverb.sampleRate = sampleRate;
    for (std::size_t k = 0; k < m_reverb.combs.size(); ++k) {
        m_reverb.combs[k].allocate(int(kCombLineSeconds * fs));
        m_reverb.combDelays[k] = float(fs * kCombMs[k] / 1000);
        m_reverb.damping[k].designLowPass(kCombDampingHz, fs);
    }
    for (std::size_t k = 0; k < m_reverb.allPasses.size(); ++k) {
        m_reverb.allPasses[k].allocate(int(kAllPassLineSeconds * fs));
        m_reverb.allPassDelays[k] = float(fs * kAllPassMs[k] / 1000);
    }

    m_output.sampleRate = sampleRate;
    m_output.highPass.designHighPass(kOutputHighPassHz, fs);
    m_output.lowPass.designLowPass(kOutputLowPassHz, fs);
    m_output.envelope = 0;

    m_ringPhase = 0;
    m_tremoloPhase = 0;
}

void VoiceEffectChain::apply(const VoicePresetParams& preset)
{
    m_ringHz = preset.ringModHz;
    m_ringMix = preset.ringModMix;
    // The lower limit of 1 matters because a line is read before it is written, so a delay of 0
    // would fetch its oldest sample. 17 ms at 16 kHz gives 272 samples.
    if (preset.echoDelayMs > 0)
        m_echo.delay = std::max(1.0f, preset.echoDelayMs * m_sampleRate / 1000);
    m_echo.feedback = std::min(preset.echoFeedback, kMaxEchoFeedback);
    m_echo.mix = preset.echoMix;
    // The fraction is dropped before the limits apply: 6.9 becomes 6, and 0 ends at 2 bits.
    int bits = int(preset.crushBits);
    if (bits > kMaxCrushBits)
        bits = kMaxCrushBits;
    if (bits < 3)
        bits = kMinCrushBits;
    m_crushBits = bits;
    // crush takes a remainder by this value, so it must not be 0.
    m_crushHold = std::max(1, int(preset.crushDownsample));
    m_crushMix = preset.crushMix;
    m_tremoloHz = preset.tremoloHz;
    m_tremoloDepth = std::min(preset.tremoloDepth, kMaxTremoloDepth);
    m_reverb.feedback = std::min(preset.reverbFeedback, kMaxReverbFeedback);
    m_reverb.mix = preset.reverbMix;
}

void VoiceEffectChain::process(std::span<float> samples)
{
    if (m_ringHz > 0 && m_ringMix > 0)
        ringModulate(samples);
    if (m_echo.mix > 0)
        echo(samples);
    if (m_crushMix > 0)
        crush(samples);
    if (m_tremoloHz > 0 && m_tremoloDepth > 0)
        tremolo(samples);
    if (m_reverb.mix > 0)
        reverb(samples);
    finish(samples);
}

void VoiceEffectChain::ringModulate(std::span<float> samples)
{
    const double step = m_ringHz * kTwoPi / m_sampleRate;
    for (float& x : samples) {
        x = float(std::sin(m_ringPhase)) * x * m_ringMix + (1 - m_ringMix) * x;
        advance(m_ringPhase, step);
    }
}

void VoiceEffectChain::echo(std::span<float> samples)
{
    FeedbackEcho& e = m_echo;
    for (float& x : samples) {
        const float d = e.line.delayed(e.delay);
        const float y = e.loopFilter.process(d);
        e.line.push(y * e.feedback + x);
        // This equals x + d * feedback * mix. With feedback 0.55 and mix 0.3 the first repeat
        // returns at 0.165 of the input.
        x = (d * e.feedback + x) * e.mix + (1 - e.mix) * x;
    }
}

void VoiceEffectChain::crush(std::span<float> samples)
{
    const float levels = std::ldexp(1.0f, m_crushBits);
    for (float& x : samples) {
        // Rounds to the nearest step of 1 / levels: with 6 bits 0.3 becomes 19 / 64, about 0.297.
        // A hold of 2 takes a new value at every second sample.
        if (m_crushCounter == 0)
            m_crushHeld = std::floor(levels * x + 0.5f) / levels;
        m_crushCounter = (m_crushCounter + 1) % m_crushHold;
        const float y = m_crushSmoothing.process(m_crushHeld);
        x = (1 - m_crushMix) * x + m_crushMix * y;
    }
}

void VoiceEffectChain::tremolo(std::span<float> samples)
{
    const double step = m_tremoloHz * kTwoPi / m_tremoloRate;
    for (float& x : samples) {
        // The gain swings between 1 and 1 - depth, so a depth of 0.35 moves it between 1 and 0.65.
        x = (1 - (float(std::sin(m_tremoloPhase)) + 1) * m_tremoloDepth * 0.5f) * x;
        advance(m_tremoloPhase, step);
    }
}

void VoiceEffectChain::reverb(std::span<float> samples)
{
    CombReverb& r = m_reverb;
    for (float& x : samples) {
        float combs = 0;
        for (std::size_t k = 0; k < r.combs.size(); ++k) {
            const float d = r.combs[k].delayed(r.combDelays[k]);
            const float y = r.damping[k].process(d);
            r.combs[k].push(y * r.feedback + x);
            // The sum takes the undamped sample while the loop above gets the damped one, so high
            // tones fade sooner with each round.
            combs += d;
        }
        float diffused = combs * 0.25f;
        for (std::size_t k = 0; k < r.allPasses.size(); ++k) {
            const float a = r.allPasses[k].delayed(r.allPassDelays[k]);
            r.allPasses[k].push(a * kAllPassGain + diffused);
            diffused = a - diffused * kAllPassGain;
        }
        x = diffused * r.mix + (1 - r.mix) * x;
    }
}

void VoiceEffectChain::finish(std::span<float> samples)
{
    OutputStage& o = m_output;
    for (float& x : samples)
        x = o.highPass.process(x);
    for (float& x : samples)
        x = o.lowPass.process(x);
    // At 16 kHz these are about 0.939 and 0.9988: the envelope rises within milliseconds but falls
    // slowly, so short pauses between syllables do not shut the gate.
    const float attack = float(std::exp(-1 / (o.sampleRate * kGateAttackSeconds)));
    const float release = float(std::exp(-1 / (o.sampleRate * kGateReleaseSeconds)));
    for (float& x : samples) {
        const float level = std::fabs(x);
        if (o.envelope < level)
            o.envelope = o.envelope * attack + (1 - attack) * level;
        else
            o.envelope = o.envelope * release + (1 - release) * level;
        if (o.envelope < kGateThreshold) {
            // The squared ratio is 1 at the threshold, so the gate sets in without a jump; at half
            // the threshold the gain is 0.25.
            const float opening = o.envelope / kGateThreshold;
            x = x * opening * opening;
        }
    }
    // The soft clip comes last, so the gate measures the unclipped level and the result stays
    // within -1 and 1.
    for (float& x : samples)
        x = std::tanh(x);
}

}
