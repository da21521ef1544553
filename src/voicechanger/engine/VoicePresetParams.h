#pragma once

#include <array>

namespace lumiaro {

/// One voice: the stretcher's pitch and tempo and the settings of every effect of the chain.
struct VoicePresetParams {
    const wchar_t* name;
    float pitchSemitones; // frequency factor 2^(semitones / 12)
    float tempoRatio; // input samples per output sample; only values above 1 shorten
    float ringModHz;
    float ringModMix;
    float echoDelayMs; // 0 keeps the previous delay
    float echoFeedback; // at most 0.85
    float echoMix;
    float crushBits; // whole bits, 2 to 16
    float crushDownsample; // sample-and-hold factor, at least 1
    float crushMix;
    float tremoloHz;
    float tremoloDepth; // at most 1
    float reverbFeedback; // at most 0.92
    float reverbMix;
};

/// The built-in voices, in the order the voice selection offers them.
extern const std::array<VoicePresetParams, 4> kVoicePresets;

}
