#pragma once

#include "voicechanger/engine/VoiceEffectChain.h"
#include "voicechanger/engine/VoicePresetParams.h"
#include "voicechanger/engine/VoiceStretcher.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace lumiaro {

/// Disguises a voice: 16-bit mono PCM at 16 kHz is pitch-shifted (and optionally shortened) by the
/// stretcher, run through a preset's effect chain and scaled by an output gain, in place and in
/// the caller's thread. While effects are off, chunks pass unchanged. A mutex serialises
/// `process`, `setPreset` and `reset`, so presets may change from another thread.
class VoiceEffectEngine {
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBlockSamples = kSampleRate * 12 / 100; // 0.12 s
    static constexpr int kIntervalSamples = kSampleRate * 3 / 100; // 0.03 s

    /// The stretcher's random engine is seeded from the system unless a seed is given.
    explicit VoiceEffectEngine(std::optional<std::uint32_t> seed = std::nullopt);

    /// One chunk of little-endian int16 samples, processed in place; a trailing odd byte stays.
    void process(std::span<std::byte> pcm);
    /// Takes the preset's settings and the output gain, and turns effects on. The preset is only
    /// read here.
    void setPreset(const VoicePresetParams& preset, float gain);
    /// Effects off: pitch 0, tempo 1, gain 1. The chain keeps its settings and memories.
    void reset();

    bool effectsOn() const;

    /// The stretcher's output length for a chunk: shorter only for a tempo above 1.
    static int stretchedLength(int samples, float tempo);

private:
    void runPipeline(std::span<float> samples);

    mutable std::mutex m_mutex;
    std::unique_ptr<VoiceStretcher> m_stretcher;
    VoiceEffectChain m_chain;
    bool m_effectsOn = false;
    float m_pitch = 0;
    float m_tempo = 1.0f;
    float m_gain = 1.0f;
    float m_sampleRate = kSampleRate;
    std::vector<float> m_work;
    std::vector<float> m_stretchIn;
    std::vector<float> m_stretchOut;
};

}
