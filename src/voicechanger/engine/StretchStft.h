#pragma once

#include "voicechanger/engine/HalfBinRealFft.h"

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace lumiaro {

/// The short-time Fourier transform of the stretcher: a Kaiser window shared by analysis and
/// synthesis, an input ring that the newest blocks are cut from, and output rings that sum the
/// overlapping synthesised blocks with the window products that normalise them.
class StretchStft {
public:
    using Complex = std::complex<float>;

    /// The FFT length for a block: four times the fast length at or above a quarter block.
    static int fftLength(int blockSamples);

    void configure(int channels, int blockSamples, int intervalSamples);
    void reset(float productWeight);

    int block() const { return m_block; }
    int interval() const { return m_interval; }
    int fftSize() const { return m_fftSize; }
    int bands() const { return m_fftSize / 2; }
    int windowPeak() const { return m_peak; }
    std::span<const float> window() const { return m_window; }
    std::span<Complex> spectrum(int channel) { return m_channels[channel].spectrum; }

    /// Writes `samples` into the channel's input ring; the caller advances afterwards.
    void writeInput(int channel, std::span<const float> samples);
    void advanceInput(int count);

    /// The block that ends `offset` samples before the newest input, into the channel's spectrum.
    void analyse(int channel, int offset);
    /// The channel's spectrum, overlap-added at the current output position.
    void synthesise(int channel);

    float readOutput(int channel) const;
    /// Clears the `count` positions from the output position on and moves past them.
    void moveOutput(int count);

private:
    struct Channel {
        std::vector<float> input; // ring of block + interval + 1
        std::vector<float> sum; // ring of block
        std::vector<Complex> spectrum;
    };

    void makeWindow();
    void addWindowProducts();
    template <typename Piece>
    void inPieces(int start, int length, Piece piece) const;

    int m_block = 0;
    int m_interval = 0;
    int m_fftSize = 0;
    int m_peak = 0;
    std::vector<float> m_window;
    std::vector<float> m_frameProducts;
    std::vector<Channel> m_channels;
    int m_inputPosition = 0;
    std::uint64_t m_inputCount = 0;
    std::vector<float> m_products;
    int m_outputPosition = 0;
    std::vector<float> m_time;
    HalfBinRealFft m_fft;
};

}
