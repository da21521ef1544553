/*
 * Converts 16-bit PCM to float and back around the stretcher and the effect chain. process holds
 * the mutex for the whole chunk, so setPreset and reset wait for its end and one chunk does not
 * mix two presets. Within it runPipeline stretches into separate buffers, runs the chain over the
 * full chunk and applies the gain, so the byte length stays the same.
 */
#include "voicechanger/engine/VoiceEffectEngine.h"

#include "voicechanger/engine/DenormalGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumiaro {

namespace {

constexpr float kFromInt16 = 1.0f / 32768.0f;
constexpr float kToInt16 = 32768.0f;

int16_t readSample(const std::byte* at)
{
    // Joining single bytes works on either host byte order and needs no alignment: 0xfe, 0xff
    // gives 0xfffe, which is -2.
    const auto low = std::uint16_t(at[0]);
    const auto high = std::uint16_t(at[1]);
    return int16_t(std::uint16_t(low | (high << 8)));
}

void writeSample(std::byte* at, int16_t sample)
{
    const auto bits = std::uint16_t(sample);
    at[0] = std::byte(bits & 0xff);
    at[1] = std::byte(bits >> 8);
}

int16_t toInt16(float x)
{
    float v = x * kToInt16;
    // The negated comparison is also true for NaN, which thus becomes 32767 instead of reaching
    // the integer cast. An input of 1.0 gives 32768 and is limited here too.
    if (!(v < 32767.0f))
        v = 32767.0f;
    if (!(v > -32768.0f))
        v = -32768.0f;
    return int16_t(v);
}

std::unique_ptr<VoiceStretcher> makeStretcher(std::optional<std::uint32_t> seed)
{
    auto stretcher =
        seed ? std::make_unique<VoiceStretcher>(*seed) : std::make_unique<VoiceStretcher>();
    stretcher->configure(1, VoiceEffectEngine::kBlockSamples, VoiceEffectEngine::kIntervalSamples);
    return stretcher;
}

}

VoiceEffectEngine::VoiceEffectEngine(std::optional<std::uint32_t> seed)
    : m_stretcher(makeStretcher(seed))
{
    m_chain.configure(m_sampleRate);
}

int VoiceEffectEngine::stretchedLength(int samples, float tempo)
{
    // 160 samples at tempo 1.18 give 135. At 0.85 the quotient is 188, cut back to 160, and a
    // single sample at 1.18 would give 0 without the lower limit.
    int length = int(float(samples) / tempo);
    length = std::min(length, samples);
    return std::max(length, 1);
}

void VoiceEffectEngine::setPreset(const VoicePresetParams& preset, float gain)
{
    const std::lock_guard lock(m_mutex);
    m_effectsOn = true;
    m_pitch = preset.pitchSemitones;
    m_tempo = preset.tempoRatio;
    m_gain = gain;
    m_chain.apply(preset);
}

void VoiceEffectEngine::reset()
{
    const std::lock_guard lock(m_mutex);
    m_effectsOn = false;
    m_pitch = 0;
    m_tempo = 1.0f;
    m_gain = 1.0f;
}

bool VoiceEffectEngine::effectsOn() const
{
    const std::lock_guard lock(m_mutex);
    return m_effectsOn;
}

void VoiceEffectEngine::process(std::span<std::byte> pcm)
{
    const std::size_t samples = pcm.size() / 2;
    const std::lock_guard lock(m_mutex);
    if (!m_effectsOn || samples == 0)
        return;
    const DenormalGuard flushDenormals;
    m_work.resize(samples);
    for (std::size_t i = 0; i < samples; ++i)
        m_work[i] = float(readSample(&pcm[2 * i])) * kFromInt16;
    runPipeline(m_work);
    for (std::size_t i = 0; i < samples; ++i)
        writeSample(&pcm[2 * i], toInt16(m_work[i]));
}

void VoiceEffectEngine::runPipeline(std::span<float> samples)
{
    const int n = int(samples.size());
    m_stretcher->setTransposeFactor(std::pow(2.0f, m_pitch / 12.0f));
    const int m = stretchedLength(n, m_tempo);
    m_stretchIn.assign(samples.begin(), samples.end());
    m_stretchOut.assign(std::size_t(n), 0.0f);
    const float* inputs[] = {m_stretchIn.data()};
    float* outputs[] = {m_stretchOut.data()};
    m_stretcher->process(inputs, n, outputs, m);
    // A tempo above 1 ends every chunk in silence; the chain's tails fill part of it.
    const int kept = std::min(n, m);
    std::copy_n(m_stretchOut.begin(), kept, samples.begin());
    std::fill(samples.begin() + kept, samples.end(), 0.0f);
    m_chain.process(samples);
    // The gain follows the chain's soft clip, so a gain above 1 can leave the range -1 to 1;
    // toInt16 limits the result.
    if (m_gain != 1.0f) {
        for (float& x : samples)
            x *= m_gain;
    }
}

}
