/*
 * Shifts pitch and compresses time block by block. process writes one output sample at a time and,
 * once an interval has passed, lets startBlock place the next block in the input and runBlock
 * analyse, transform and synthesise it. copyInput feeds the ring just far enough for each block
 * and then to the end of the call. Positions and counters outlive a call, so blocks may straddle
 * chunks of any size. Long silence takes the short cut in passSilence.
 */
#include "voicechanger/engine/VoiceStretcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace lumiaro {

namespace {

constexpr float kProductWeight = 0.1f;
constexpr double kSilentEnergy = 1e-15;

std::uint32_t systemSeed()
{
    std::random_device source;
    return source();
}

}

VoiceStretcher::VoiceStretcher()
    : VoiceStretcher(systemSeed())
{
}

VoiceStretcher::VoiceStretcher(std::uint32_t seed)
    : m_spectrum(seed)
{
}

void VoiceStretcher::configure(int channels, int blockSamples, int intervalSamples)
{
    m_channels = channels;
    m_stft.configure(channels, blockSamples, intervalSamples);
    m_stft.reset(kProductWeight);
    m_spectrum.configure(m_stft.fftSize(), intervalSamples);
    resetScheduling();
    m_prevInputOffset = -1;
    m_silence = 0;
    m_firstSilentBlock = true;
}

void VoiceStretcher::resetScheduling()
{
    // The largest value passes the interval test in process at once, so the next output sample
    // starts a block.
    m_samplesSinceBlock = std::numeric_limits<std::uint64_t>::max();
    m_newSpectrum = false;
    m_reanalysePrev = false;
    m_mappedFrequencies = false;
}

void VoiceStretcher::process(const float* const* inputs, int inputSamples, float* const* outputs,
                             int outputSamples)
{
    m_copied = 0;
    if (passSilence(inputs, inputSamples, outputs, outputSamples))
        return;
    const int interval = m_stft.interval();
    for (int i = 0; i < outputSamples; ++i) {
        if (m_samplesSinceBlock >= std::uint64_t(interval)) {
            startBlock(inputs, i, inputSamples, outputSamples);
            runBlock();
        }
        ++m_samplesSinceBlock;
        for (int c = 0; c < m_channels; ++c)
            outputs[c][i] = m_stft.readOutput(c);
        m_stft.moveOutput(1);
    }
    copyInput(inputs, inputSamples);
    // Restates the last block's position relative to the next call's input. A block at 0 in a
    // chunk of 320 becomes -320; the next one at 160 is then 480 samples later.
    m_prevInputOffset -= inputSamples;
}

// After more than two blocks of silence the input passes straight through and the spectral
// history is forgotten; the next sound starts a block at once.
bool VoiceStretcher::passSilence(const float* const* inputs, int inputSamples,
                                 float* const* outputs, int outputSamples)
{
    double energy = 0;
    for (int c = 0; c < m_channels; ++c) {
        for (int i = 0; i < inputSamples; ++i)
            energy += double(inputs[c][i]) * inputs[c][i];
    }
    const bool silent = energy < kSilentEnergy;
    if (!silent) {
        m_silence = 0;
        m_firstSilentBlock = true;
        return false;
    }
    // The first two blocks of silence still take the normal path, so the sound held in the
    // overlapping blocks can fade out.
    if (m_silence < 2 * std::int64_t(m_stft.block())) {
        m_silence += inputSamples;
        return false;
    }
    if (m_firstSilentBlock) {
        m_spectrum.clearBands();
        resetScheduling();
        m_firstSilentBlock = false;
    }
    for (int c = 0; c < m_channels; ++c) {
        for (int i = 0; i < outputSamples; ++i)
            outputs[c][i] = inputSamples > 0 ? inputs[c][i % inputSamples] : 0.0f;
    }
    // The ring keeps receiving input during silence, so the block that follows it sees the right
    // past.
    copyInput(inputs, inputSamples);
    return true;
}

void VoiceStretcher::copyInput(const float* const* inputs, int toIndex)
{
    // Older samples are skipped: a block plus an interval, 2400 samples with 1920 and 480, covers
    // both analyses of runBlock.
    const int length = std::min(m_stft.block() + m_stft.interval(), toIndex - m_copied);
    if (length > 0) {
        for (int c = 0; c < m_channels; ++c)
            m_stft.writeInput(c, {inputs[c] + (toIndex - length), std::size_t(length)});
        m_stft.advanceInput(length);
    }
    m_copied = toIndex;
}

void VoiceStretcher::startBlock(const float* const* inputs, int outputIndex, int inputSamples,
                                int outputSamples)
{
    m_samplesSinceBlock = 0;
    // Maps the output position to the input. With 1600 samples in and 1355 out, output 480 falls
    // on input 567. That advance differs from the interval of 480 by more than 1, so the previous
    // spectrum is analysed again, and the time factor is about 0.85.
    const int offset =
        int(std::lround(float(outputIndex) * float(inputSamples) / float(outputSamples)));
    const int inputInterval = offset - m_prevInputOffset;
    m_prevInputOffset = offset;
    copyInput(inputs, offset);
    m_newSpectrum = inputInterval > 0;
    if (m_newSpectrum)
        m_reanalysePrev = std::abs(inputInterval - m_stft.interval()) > 1;
    m_mappedFrequencies = m_spectrum.frequencyFactor() != 1.0f;
    // The lower limit of 1 prevents a division by zero when two blocks fall on the same input
    // position.
    m_blockTimeFactor = float(m_stft.interval()) / float(std::max(1, inputInterval));
}

void VoiceStretcher::runBlock()
{
    StretchBands& bands = m_spectrum.bands();
    if (m_newSpectrum && m_reanalysePrev) {
        for (int c = 0; c < m_channels; ++c) {
            m_stft.analyse(c, m_stft.interval());
            const auto spectrum = m_stft.spectrum(c);
            std::copy(spectrum.begin(), spectrum.end(), bands.prevInput.begin());
        }
    }
    if (m_newSpectrum) {
        for (int c = 0; c < m_channels; ++c) {
            m_stft.analyse(c, 0);
            const auto spectrum = m_stft.spectrum(c);
            std::copy(spectrum.begin(), spectrum.end(), bands.input.begin());
        }
    }
    m_spectrum.process(m_newSpectrum, m_mappedFrequencies, m_blockTimeFactor);
    // The same spectrum buffer serves analysis and synthesis, so the input had to be copied into
    // the bands before the output overwrites it.
    for (int c = 0; c < m_channels; ++c) {
        const auto spectrum = m_stft.spectrum(c);
        std::copy(bands.output.begin(), bands.output.end(), spectrum.begin());
        m_stft.synthesise(c);
    }
}

}
