/*
 * Moves audio between per-channel rings and half-bin spectra, with one window for both directions.
 * Input is written for each channel, advanced once and cut into windowed blocks; inverse
 * transforms are overlap-added into output rings and divided by the summed window products on
 * reading. Channels share both ring positions, the products and the scratch frame, so they have to
 * run in step. `configure` sizes the buffers but leaves the positions alone, so `reset` must
 * follow it before any audio passes.
 */
#include "voicechanger/engine/StretchStft.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumiaro {

namespace {

// Keeps the divisor in `readOutput` above zero: a position no block has reached reads 0 / 1e-30 =
// 0.
constexpr float kEmptyProduct = 1e-30f;
constexpr double kBesselTermFloor = 1e-4;

int ceilHalf(int value)
{
    return (value + 1) / 2;
}

/// The smallest length of the form 2^k × {1..6, 8} not below `size`.
int fastLength(int size)
{
    int power = 1;
    while (power < 16 && power < size)
        power *= 2;
    // From here `power` is at least an eighth of `size`, so the multiple below is at most 8. For
    // 552, `power` is 128 and the multiple 5, giving 640.
    while (8 * power < size)
        power *= 2;
    int multiple = (size + power - 1) / power;
    if (multiple == 7)
        multiple = 8;
    return multiple * power;
}

/// I0 from its power series, while the terms matter.
double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1;; ++k) {
        term *= x * x / (4.0 * k * k);
        // The ratio of successive terms falls with k, so once a term drops to the floor the later
        // ones are smaller still. For x = 2 the sum ends after 1 + 1 + 0.25 + 0.028 + 0.0017.
        if (term <= kBesselTermFloor)
            break;
        sum += term;
    }
    return sum;
}

}

int StretchStft::fftLength(int blockSamples)
{
    // Rounding up at each step keeps the result at or above the block: 2205 gives 1103, 552, 640
    // and finally 2560.
    return 4 * fastLength(ceilHalf(ceilHalf(blockSamples)));
}

void StretchStft::configure(int channels, int blockSamples, int intervalSamples)
{
    m_block = blockSamples;
    m_interval = intervalSamples;
    m_fftSize = fftLength(blockSamples);
    m_channels.assign(channels, {});
    for (Channel& channel : m_channels) {
        // The spare interval + 1 samples let a block end up to that far before the newest input
        // and still be whole.
        channel.input.assign(m_block + m_interval + 1, 0.0f);
        channel.sum.assign(m_block, 0.0f);
        channel.spectrum.assign(bands(), {});
    }
    m_products.assign(m_block, 0.0f);
    m_time.assign(m_fftSize, 0.0f);
    m_fft = HalfBinRealFft(m_fftSize);
    makeWindow();
}

void StretchStft::makeWindow()
{
    const double bandwidth = double(m_block) / m_interval;
    double widened =
        bandwidth + 8 / ((bandwidth + 3) * (bandwidth + 3)) + 0.25 * std::max(0.0, 3 - bandwidth);
    // The square root below needs at least 2, which a block shorter than the interval can miss. A
    // block of four intervals gives about 4.16 and a beta near 5.74.
    widened = std::max(widened, 2.0);
    const double beta = std::numbers::pi * std::sqrt(widened * widened / 4 - 1);
    const int odd = m_block % 2;
    std::vector<double> w(m_block);
    for (int i = 0; i < m_block; ++i) {
        const double r = double(2 * i + odd) / m_block - 1;
        w[i] = besselI0(beta * std::sqrt(1 - r * r)) / besselI0(beta);
    }
    // Every residue class of the interval sums to one in squares: perfect reconstruction.
    for (int residue = 0; residue < m_interval; ++residue) {
        double squares = 0;
        for (int j = residue; j < m_block; j += m_interval)
            squares += w[j] * w[j];
        const double scale = std::sqrt(squares);
        for (int j = residue; j < m_block; j += m_interval)
            w[j] /= scale;
    }
    m_window.assign(w.begin(), w.end());
    m_peak = m_block / 2;
    for (int i = 0; i < m_block; ++i) {
        if (m_window[i] > m_window[m_peak])
            m_peak = i;
    }
    // What each synthesised frame adds to the window products; the factor N cancels the
    // unscaled inverse transform.
    const float scale = float(m_fftSize);
    m_frameProducts.resize(m_block);
    for (int i = 0; i < m_block; ++i)
        m_frameProducts[i] = m_window[i] * m_window[i] * scale;
}

void StretchStft::reset(float productWeight)
{
    for (Channel& channel : m_channels) {
        std::fill(channel.input.begin(), channel.input.end(), 0.0f);
        std::fill(channel.sum.begin(), channel.sum.end(), 0.0f);
        std::fill(channel.spectrum.begin(), channel.spectrum.end(), Complex{});
    }
    m_inputPosition = m_block;
    m_inputCount = m_block;
    m_outputPosition = 0;
    std::fill(m_products.begin(), m_products.end(), 0.0f);
    addWindowProducts();
    // Adds the tails of the blocks that would have come before, as if the stream had always been
    // running. Going downwards matters: `i + m_interval` must already hold its own total.
    for (int i = m_block - m_interval - 1; i >= 0; --i)
        m_products[i] += m_products[i + m_interval];
    for (float& product : m_products)
        product = product * productWeight + kEmptyProduct;
    // The first output fades in instead of being divided by nearly nothing.
    moveOutput(m_interval);
}

void StretchStft::writeInput(int channel, std::span<const float> samples)
{
    std::vector<float>& ring = m_channels[channel].input;
    const int length = int(ring.size());
    int position = m_inputPosition;
    for (const float sample : samples) {
        ring[position] = sample;
        if (++position == length)
            position = 0;
    }
}

void StretchStft::advanceInput(int count)
{
    const int length = m_block + m_interval + 1;
    m_inputPosition = (m_inputPosition + count) % length;
    m_inputCount += count;
}

// Calls `piece(i, position, n)` for i = 0..B−1 in pieces inside which the ring position (from
// `start`, wrapping at `length`) runs on without a wrap and i stays on one side of the window's
// peak, so that each piece is a plain loop.
template <typename Piece>
void StretchStft::inPieces(int start, int length, Piece piece) const
{
    int position = start;
    for (int i = 0; i < m_block;) {
        int end = std::min(m_block, i + (length - position));
        if (i < m_peak)
            end = std::min(end, m_peak);
        piece(i, position, end - i);
        position += end - i;
        if (position == length)
            position = 0;
        i = end;
    }
}

void StretchStft::analyse(int channel, int offset)
{
    Channel& state = m_channels[channel];
    const int length = int(state.input.size());
    // Adding two ring lengths keeps the left side of the remainder from going negative.
    const int start = (m_inputPosition + 2 * length - m_block - offset) % length;
    // The frame is rotated so that the window's peak sits at time zero. This clears the gap
    // between its two halves, which would otherwise keep values from the previous transform.
    std::fill(m_time.begin() + (m_block - m_peak), m_time.begin() + (m_fftSize - m_peak), 0.0f);
    inPieces(start, length, [&](int from, int position, int n) {
        const float* const input = state.input.data() + position;
        const float* const window = m_window.data() + from;
        if (from >= m_peak) {
            float* const time = m_time.data() + (from - m_peak);
            for (int i = 0; i < n; ++i)
                time[i] = input[i] * window[i];
        } else {
            // Samples before the peak wrap to the end of the frame. Half-bin frequencies change
            // sign over a shift of N, hence the minus.
            float* const time = m_time.data() + (m_fftSize - m_peak + from);
            for (int i = 0; i < n; ++i)
                time[i] = -(input[i] * window[i]);
        }
    });
    m_fft.forward(m_time, state.spectrum);
}

void StretchStft::addWindowProducts()
{
    inPieces(m_outputPosition, m_block, [&](int from, int position, int n) {
        float* const products = m_products.data() + position;
        const float* const frame = m_frameProducts.data() + from;
        for (int i = 0; i < n; ++i)
            products[i] += frame[i];
    });
}

void StretchStft::synthesise(int channel)
{
    // The products are shared, so only channel 0 adds them, once for each block.
    if (channel == 0)
        addWindowProducts();
    Channel& state = m_channels[channel];
    m_fft.inverse(state.spectrum, m_time);
    inPieces(m_outputPosition, m_block, [&](int from, int position, int n) {
        float* const sum = state.sum.data() + position;
        const float* const window = m_window.data() + from;
        if (from >= m_peak) {
            const float* const time = m_time.data() + (from - m_peak);
            for (int i = 0; i < n; ++i)
                sum[i] += window[i] * time[i];
        } else {
            // Undoes the rotation and the sign change made in `analyse`.
            const float* const time = m_time.data() + (m_fftSize - m_peak + from);
            for (int i = 0; i < n; ++i)
                sum[i] += -window[i] * time[i];
        }
    });
}

float StretchStft::readOutput(int channel) const
{
    return m_channels[channel].sum[m_outputPosition] / m_products[m_outputPosition];
}

// Clears all channels at once, so each must have been read first. The freed positions then take
// the tails of later blocks.
void StretchStft::moveOutput(int count)
{
    for (int j = 0; j < count; ++j) {
        const int position = (m_outputPosition + j) % m_block;
        for (Channel& channel : m_channels)
            channel.sum[position] = 0.0f;
        m_products[position] = kEmptyProduct;
    }
    m_outputPosition = (m_outputPosition + count) % m_block;
}

}
