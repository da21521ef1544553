#include "vision/frames/module/AreaResize.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VISION_FRAMES_SSE2 1
#endif

namespace vision_frames {

namespace {

/// Weights are fixed point and add up to exactly one: across with this many fractional bits,
/// down with as many as keep a row's sums in 16 bits, which are then its means with that many
/// fractional bits.
constexpr int kAcrossBits = 14;
constexpr int kDownBits = 8;
constexpr int kHorizontalShift = kAcrossBits + kDownBits;
constexpr int kMaxChannels = 4;

/// Which source pixels one target pixel reads along an axis, and how much of each.
struct Taps {
    int first = 0;
    int count = 0;
    std::size_t weights = 0; // offset into the axis's weight table
};

struct Axis {
    std::vector<Taps> taps;
    std::vector<std::uint32_t> weights;
    int most = 0; // the largest tap count
};

/// Target pixel o covers [o·s, (o + 1)·s) of the source, s = from / to.
Axis makeAxis(int from, int to, int bits)
{
    const std::uint32_t one = 1u << bits;
    Axis axis;
    axis.taps.resize(std::size_t(to));
    const double scale = double(from) / double(to);
    for (int o = 0; o < to; ++o) {
        const double lo = o * scale;
        const double hi = std::min(double(from), (o + 1) * scale);
        const int first = std::min(from - 1, int(std::floor(lo)));
        const int last = std::max(first, std::min(from - 1, int(std::ceil(hi)) - 1));
        Taps& taps = axis.taps[std::size_t(o)];
        taps.first = first;
        taps.count = last - first + 1;
        taps.weights = axis.weights.size();
        std::uint32_t total = 0;
        std::size_t largest = taps.weights;
        for (int i = first; i <= last; ++i) {
            const double share = (std::min(hi, double(i + 1)) - std::max(lo, double(i))) / scale;
            const auto weight = std::uint32_t(std::lround(std::max(0.0, share) * one));
            axis.weights.push_back(weight);
            total += weight;
            if (weight > axis.weights[largest])
                largest = axis.weights.size() - 1;
        }
        // Rounding leaves the sum a little off one: the largest share takes the difference.
        axis.weights[largest] += one - total;
        axis.most = std::max(axis.most, taps.count);
    }
    return axis;
}

/// One target row's vertical means at the source's width, with kDownBits fractional bits.
void verticalMeans(const std::uint8_t* source, std::size_t stride, const Taps& taps,
                   const std::uint32_t* weights, std::size_t values, std::uint16_t* means)
{
    std::fill_n(means, values, std::uint16_t(0));
    for (int k = 0; k < taps.count; ++k) {
        const std::uint8_t* __restrict row = source + std::size_t(taps.first + k) * stride;
        std::uint16_t* __restrict sums = means;
        const auto weight = std::uint16_t(weights[k]);
        for (std::size_t i = 0; i < values; ++i)
            sums[i] = std::uint16_t(sums[i] + weight * row[i]);
    }
}

/// The taps across, each target pixel given the same number: `most`, the shorter ones padded with
/// weights of zero on pixels that exist. That keeps the loop over a pixel's taps the same length
/// every time.
struct EvenTaps {
    std::vector<int> first;
    std::vector<std::uint32_t> weights; // `most` a pixel
    int most = 0;
};

EvenTaps evenTaps(const Axis& axis, int from)
{
    EvenTaps even;
    even.most = axis.most;
    even.first.resize(axis.taps.size());
    even.weights.assign(axis.taps.size() * std::size_t(axis.most), 0);
    for (std::size_t o = 0; o < axis.taps.size(); ++o) {
        const Taps& taps = axis.taps[o];
        const int first = std::min(taps.first, from - axis.most);
        even.first[o] = first;
        for (int k = 0; k < taps.count; ++k)
            even.weights[o * std::size_t(axis.most) + std::size_t(taps.first - first + k)] =
                axis.weights[taps.weights + std::size_t(k)];
    }
    return even;
}

template <int Channels, int Taps>
void horizontalMeans(const std::uint16_t* __restrict means, const EvenTaps& taps, int most,
                     std::uint8_t* __restrict target)
{
    constexpr std::uint32_t round = 1u << (kHorizontalShift - 1);
    const std::uint32_t* __restrict weights = taps.weights.data();
    const int* __restrict first = taps.first.data();
    const std::size_t count = taps.first.size();
    const int length = Taps > 0 ? Taps : most;
    for (std::size_t o = 0; o < count; ++o) {
        std::uint32_t sum[Channels] = {};
        const std::uint16_t* from = means + std::size_t(first[o]) * Channels;
        const std::uint32_t* weight = weights + o * std::size_t(length);
        for (int k = 0; k < length; ++k) {
            for (int c = 0; c < Channels; ++c)
                sum[c] += weight[k] * from[k * Channels + c];
        }
        for (int c = 0; c < Channels; ++c)
            target[o * Channels + c] = std::uint8_t((sum[c] + round) >> kHorizontalShift);
    }
}

#ifdef VISION_FRAMES_SSE2
/// Four channels from two pixels, the usual case when shrinking by less than two: each channel's
/// pair of means and pair of weights meet in one multiply-add of 16-bit lanes. The means lose
/// their last fractional bit to fit a signed lane.
void horizontalMeansOfTwo(const std::uint16_t* means, const EvenTaps& taps, std::uint8_t* target)
{
    constexpr int shift = kHorizontalShift - 1;
    const __m128i round = _mm_set1_epi32(1 << (shift - 1));
    const std::uint32_t* const weights = taps.weights.data();
    const std::size_t count = taps.first.size();
    for (std::size_t o = 0; o < count; ++o) {
        const auto* from = reinterpret_cast<const __m128i*>(means + std::size_t(taps.first[o]) * 4);
        const __m128i halves = _mm_srli_epi16(_mm_loadu_si128(from), 1);
        const __m128i pairs = _mm_unpacklo_epi16(halves, _mm_srli_si128(halves, 8));
        const __m128i weight = _mm_set1_epi32(int(weights[2 * o] | (weights[2 * o + 1] << 16)));
        const __m128i sums =
            _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weight), round), shift);
        const __m128i words = _mm_packs_epi32(sums, sums);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(target + 4 * o, &bytes, 4);
    }
}
#endif

template <int Channels>
void horizontalMeans(const std::uint16_t* means, const EvenTaps& taps, std::uint8_t* target)
{
#ifdef VISION_FRAMES_SSE2
    if (Channels == 4 && taps.most == 2) {
        horizontalMeansOfTwo(means, taps, target);
        return;
    }
#endif
    // Shrinking by less than two, the usual case, reads two pixels for each.
    if (taps.most == 2)
        horizontalMeans<Channels, 2>(means, taps, 2, target);
    else
        horizontalMeans<Channels, 0>(means, taps, taps.most, target);
}

}

bool areaResize(const std::uint8_t* source, int width, int height, std::size_t stride,
                std::uint8_t* target, int targetWidth, int targetHeight, std::size_t targetStride,
                int channels)
{
    if (channels < 1 || channels > kMaxChannels || width <= 0 || height <= 0 || targetWidth <= 0
        || targetHeight <= 0 || targetWidth > width || targetHeight > height)
        return false;
    const EvenTaps across = evenTaps(makeAxis(width, targetWidth, kAcrossBits), width);
    const Axis down = makeAxis(height, targetHeight, kDownBits);
    const std::size_t values = std::size_t(width) * std::size_t(channels);
    std::vector<std::uint16_t> means(values);
    for (int y = 0; y < targetHeight; ++y) {
        const Taps& taps = down.taps[std::size_t(y)];
        verticalMeans(source, stride, taps, down.weights.data() + taps.weights, values,
                      means.data());
        std::uint8_t* row = target + std::size_t(y) * targetStride;
        switch (channels) {
        case 1:
            horizontalMeans<1>(means.data(), across, row);
            break;
        case 2:
            horizontalMeans<2>(means.data(), across, row);
            break;
        case 3:
            horizontalMeans<3>(means.data(), across, row);
            break;
        default:
            horizontalMeans<4>(means.data(), across, row);
            break;
        }
    }
    return true;
}

}
