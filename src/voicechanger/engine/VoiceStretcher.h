#pragma once

#include "voicechanger/engine/StretchSpectrum.h"
#include "voicechanger/engine/StretchStft.h"

#include <cstdint>

namespace lumiaro {

/// A phase-vocoder pitch shifter that can also compress time: it cuts the input into overlapping
/// windowed blocks every `interval` output samples, moves each block's spectrum by the transpose
/// factor with phases that continue the previous output, and overlap-adds the result. The output
/// lags the input by one block. All buffers are made in `configure`; `process` allocates nothing.
/// The spectral state is that of one channel: configure it for mono.
class VoiceStretcher {
public:
    /// Seeded from the system's random source.
    VoiceStretcher();
    explicit VoiceStretcher(std::uint32_t seed);

    void configure(int channels, int blockSamples, int intervalSamples);
    void setTransposeFactor(float factor) { m_spectrum.setFrequencyFactor(factor); }

    /// Consumes `inputSamples` of each channel and writes exactly `outputSamples`; the ratio sets
    /// the time factor.
    void process(const float* const* inputs, int inputSamples, float* const* outputs,
                 int outputSamples);

    const StretchStft& stft() const { return m_stft; }
    const StretchSpectrum& spectrum() const { return m_spectrum; }

private:
    void resetScheduling();
    bool passSilence(const float* const* inputs, int inputSamples, float* const* outputs,
                     int outputSamples);
    void copyInput(const float* const* inputs, int toIndex);
    void startBlock(const float* const* inputs, int outputIndex, int inputSamples,
                    int outputSamples);
    void runBlock();

    int m_channels = 0;
    StretchStft m_stft;
    StretchSpectrum m_spectrum;

    std::uint64_t m_samplesSinceBlock = 0;
    bool m_newSpectrum = false;
    bool m_reanalysePrev = false;
    bool m_mappedFrequencies = false;
    float m_blockTimeFactor = 1;
    int m_prevInputOffset = -1;
    int m_copied = 0; // how far this call has copied its input into the ring

    std::int64_t m_silence = 0;
    bool m_firstSilentBlock = true;
};

}
