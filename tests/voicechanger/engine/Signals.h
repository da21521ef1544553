#pragma once

#include "voicechanger/engine/VoiceEffectEngine.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace voice_effects_test {

constexpr int kRate = lumiaro::VoiceEffectEngine::kSampleRate;
constexpr int kChunk = 320; // 20 ms, as the microphone delivers it

std::vector<float> sine(double hz, int samples, double amplitude = 0.3);
std::vector<std::int16_t> toPcm(const std::vector<float>& signal);

/// Runs a signal through the engine chunk by chunk and returns what came out.
std::vector<std::int16_t> run(lumiaro::VoiceEffectEngine& engine,
                              const std::vector<std::int16_t>& pcm, int chunk = kChunk);

/// The Hann-windowed magnitude of the signal at one frequency.
double magnitudeAt(std::span<const std::int16_t> signal, double hz, int rate = kRate);
/// The frequency with the largest magnitude between two limits, in 1 Hz steps.
double peakFrequency(std::span<const std::int16_t> signal, double fromHz, double toHz);

/// A preset that only shifts the pitch.
lumiaro::VoicePresetParams pitchOnly(float semitones, float tempo = 1.0f);

}
