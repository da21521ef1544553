#pragma once

#include "voicechanger/engine/Biquad.h"
#include "voicechanger/engine/VoicePresetParams.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumiaro {

/// A delay line whose length is a power of two, indexed by an ever-growing counter and a mask.
struct MaskedLine {
    std::uint32_t counter = 0;
    std::uint32_t mask = 0;
    std::vector<float> samples;

    void allocate(int minimumLength);
    float delayed(float delay) const { return samples[(counter - std::uint32_t(delay)) & mask]; }
    void push(float value) { samples[counter++ & mask] = value; }
};

/// An echo whose delayed sample circulates through a low-pass; the output takes it unfiltered.
struct FeedbackEcho {
    float sampleRate = 48000;
    MaskedLine line;
    Biquad loopFilter;
    float delay = 1; // samples, used truncated
    float feedback = 0;
    float mix = 0;
};

/// Four damped combs into two all-passes.
struct CombReverb {
    float sampleRate = 48000;
    float feedback = 0;
    float mix = 0;
    std::array<MaskedLine, 4> combs;
    std::array<float, 4> combDelays{};
    std::array<Biquad, 4> damping;
    std::array<MaskedLine, 2> allPasses;
    std::array<float, 2> allPassDelays{};
};

/// Band limits, a gate that closes below −45 dB, and a soft clip.
struct OutputStage {
    float sampleRate = 48000;
    Biquad highPass;
    Biquad lowPass;
    float envelope = 0;
};

/// The effects of a voice, always in this order: ring modulator, echo, bit crusher, tremolo,
/// reverb, output stage. Every stage but the output stage is bypassed while its share (or rate)
/// is zero. Filter memories, lines and phases are never cleared by a change of settings.
class VoiceEffectChain {
public:
    void configure(float sampleRate);
    void apply(const VoicePresetParams& preset);
    void process(std::span<float> samples);

    float sampleRate() const { return m_sampleRate; }
    float echoDelay() const { return m_echo.delay; }
    float echoFeedback() const { return m_echo.feedback; }
    int crushBits() const { return m_crushBits; }
    int crushHold() const { return m_crushHold; }
    float tremoloDepth() const { return m_tremoloDepth; }
    float reverbFeedback() const { return m_reverb.feedback; }
    float gateEnvelope() const { return m_output.envelope; }

private:
    void ringModulate(std::span<float> samples);
    void echo(std::span<float> samples);
    void crush(std::span<float> samples);
    void tremolo(std::span<float> samples);
    void reverb(std::span<float> samples);
    void finish(std::span<float> samples);

    float m_sampleRate = 48000;

    float m_ringHz = 0;
    float m_ringMix = 0;
    double m_ringPhase = 0;

    FeedbackEcho m_echo;

    float m_crushRate = 48000;
    int m_crushBits = 16;
    int m_crushHold = 1;
    float m_crushMix = 0;
    int m_crushCounter = 0;
    float m_crushHeld = 0;
    Biquad m_crushSmoothing;

    float m_tremoloRate = 48000;
    float m_tremoloHz = 0;
    float m_tremoloDepth = 0;
    double m_tremoloPhase = 0;

    CombReverb m_reverb;
    OutputStage m_output;
};

}
