#include "I420Conversion.h"

#include "AreaShrink.h"

#include <immintrin.h>

#include <vector>

namespace vision_frames {

namespace {

constexpr int kShift = 20;
constexpr int kRedY = 269484, kGreenY = 528482, kBlueY = 102760;
constexpr int kRedU = -155188, kGreenU = -305135, kBlueU = 460324;
constexpr int kRedV = kBlueU, kGreenV = -385875, kBlueV = -74448;
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kLumaBias = (16 << kShift) + kHalf;
constexpr int kChromaBias = (128 << kShift) + kHalf;
/// Pixels a step of the wide path: four registers of eight.
constexpr int kWideStep = 32;
/// How far ahead in the row its bytes are asked for, two lines a step: a frame is far larger
/// than the caches, and the processor's own prefetch stops at each page of a long row.
constexpr int kAhead = 2048;
constexpr int kCacheLine = 64;

std::uint8_t luma(const std::uint8_t* pixel)
{
    return std::uint8_t((kRedY * pixel[2] + kGreenY * pixel[1] + kBlueY * pixel[0] + kLumaBias)
                        >> kShift);
}

std::uint8_t chromaU(const std::uint8_t* pixel)
{
    return std::uint8_t((kRedU * pixel[2] + kGreenU * pixel[1] + kBlueU * pixel[0] + kChromaBias)
                        >> kShift);
}

std::uint8_t chromaV(const std::uint8_t* pixel)
{
    return std::uint8_t((kRedV * pixel[2] + kGreenV * pixel[1] + kBlueV * pixel[0] + kChromaBias)
                        >> kShift);
}

/// The pixels of one row from `from` on; on an even row the chroma of every other one too.
void rowFrom(int from, const std::uint8_t* row, int width, std::uint8_t* y, std::uint8_t* u,
             std::uint8_t* v)
{
    for (int x = from; x < width; ++x)
        y[x] = luma(row + std::size_t(x) * 4);
    if (!u)
        return;
    for (int x = from; x < width; x += 2) {
        u[x / 2] = chromaU(row + std::size_t(x) * 4);
        v[x / 2] = chromaV(row + std::size_t(x) * 4);
    }
}

/// `red * kRed + green * kGreen + blue * kBlue + bias`, shifted down, in each lane.
__attribute__((target("avx2"))) inline __m256i weighted(__m256i red, __m256i green, __m256i blue,
                                                        int kRed, int kGreen, int kBlue, int bias)
{
    const __m256i sum =
        _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(red, _mm256_set1_epi32(kRed)),
                                          _mm256_mullo_epi32(green, _mm256_set1_epi32(kGreen))),
                         _mm256_add_epi32(_mm256_mullo_epi32(blue, _mm256_set1_epi32(kBlue)),
                                          _mm256_set1_epi32(bias)));
    return _mm256_srai_epi32(sum, kShift);
}

struct Channels {
    __m256i red, green, blue;
};

__attribute__((target("avx2"))) inline Channels channels(__m256i pixels)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    return {_mm256_and_si256(_mm256_srli_epi32(pixels, 16), byte),
            _mm256_and_si256(_mm256_srli_epi32(pixels, 8), byte), _mm256_and_si256(pixels, byte)};
}

__attribute__((target("avx2"))) inline __m256i lumaOf(__m256i pixels)
{
    const Channels c = channels(pixels);
    return weighted(c.red, c.green, c.blue, kRedY, kGreenY, kBlueY, kLumaBias);
}

/// Thirty-two values of 0 to 255 in four registers, as bytes in order. The packs work within
/// each half; the permute puts the bytes back in order.
__attribute__((target("avx2"))) inline __m256i bytesOf(__m256i a, __m256i b, __m256i c, __m256i d)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    return _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(c, d)), order);
}

/// The even pixels of two registers of eight, in order.
__attribute__((target("avx2"))) inline __m256i evenPixels(__m256i a, __m256i b)
{
    const __m256i evensFirst = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(a, evensFirst),
                                     _mm256_permutevar8x32_epi32(b, evensFirst), 0x20);
}

/// Sixteen chroma samples as bytes in order, from the even pixels of thirty-two.
__attribute__((target("avx2"))) inline __m128i
chromaOf(const Channels& first, const Channels& second, int kRed, int kGreen, int kBlue)
{
    const __m256i none = _mm256_setzero_si256();
    return _mm256_castsi256_si128(
        bytesOf(weighted(first.red, first.green, first.blue, kRed, kGreen, kBlue, kChromaBias),
                weighted(second.red, second.green, second.blue, kRed, kGreen, kBlue, kChromaBias),
                none, none));
}

__attribute__((target("avx2"))) void rowWide(const std::uint8_t* row, int width, std::uint8_t* y,
                                             std::uint8_t* u, std::uint8_t* v)
{
    int x = 0;
    for (; x + kWideStep <= width; x += kWideStep) {
        const char* ahead = reinterpret_cast<const char*>(row + std::size_t(x) * 4) + kAhead;
        _mm_prefetch(ahead, _MM_HINT_T0);
        _mm_prefetch(ahead + kCacheLine, _MM_HINT_T0);
        __m256i pixels[4];
        for (int k = 0; k < 4; ++k)
            pixels[k] = _mm256_loadu_si256(
                reinterpret_cast<const __m256i*>(row + std::size_t(x + 8 * k) * 4));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(y + x),
            bytesOf(lumaOf(pixels[0]), lumaOf(pixels[1]), lumaOf(pixels[2]), lumaOf(pixels[3])));
        if (!u)
            continue;
        const Channels first = channels(evenPixels(pixels[0], pixels[1]));
        const Channels second = channels(evenPixels(pixels[2], pixels[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2),
                         chromaOf(first, second, kRedU, kGreenU, kBlueU));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2),
                         chromaOf(first, second, kRedV, kGreenV, kBlueV));
    }
    rowFrom(x, row, width, y, u, v);
}

}

bool bgraToI420(const std::uint8_t* source, int width, int height, std::size_t stride,
                std::uint8_t* target)
{
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || stride < std::size_t(width) * 4)
        return false;
    const std::size_t lumaSize = std::size_t(width) * std::size_t(height);
    const std::size_t chromaWidth = std::size_t(width) / 2;
    std::uint8_t* const uPlane = target + lumaSize;
    std::uint8_t* const vPlane = uPlane + lumaSize / 4;
    const bool wide = wideVectorsInUse();
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pixels = source + std::size_t(row) * stride;
        std::uint8_t* y = target + std::size_t(row) * std::size_t(width);
        const bool even = row % 2 == 0;
        std::uint8_t* u = even ? uPlane + std::size_t(row / 2) * chromaWidth : nullptr;
        std::uint8_t* v = even ? vPlane + std::size_t(row / 2) * chromaWidth : nullptr;
        if (wide)
            rowWide(pixels, width, y, u, v);
        else
            rowFrom(0, pixels, width, y, u, v);
    }
    return true;
}

bool bgraToI420Shrunk(const std::uint8_t* source, int width, int height, std::size_t stride,
                      std::uint8_t* target, int targetWidth, int targetHeight)
{
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || targetWidth <= 0
        || targetHeight <= 0 || targetWidth % 2 || targetHeight % 2
        || stride < std::size_t(width) * 4)
        return false;
    // Each thread that converts frames keeps its planes' shrinks, with their tables, and the two
    // rows it converts at a time, which stay in the nearest caches.
    thread_local RowShrink luma, blue, red;
    thread_local std::vector<std::uint8_t> rows;
    const std::size_t targetLuma = std::size_t(targetWidth) * std::size_t(targetHeight);
    const std::size_t targetChromaWidth = std::size_t(targetWidth) / 2;
    if (!luma.start(width, height, targetWidth, targetHeight, 1, target, std::size_t(targetWidth))
        || !blue.start(width / 2, height / 2, targetWidth / 2, targetHeight / 2, 1,
                       target + targetLuma, targetChromaWidth)
        || !red.start(width / 2, height / 2, targetWidth / 2, targetHeight / 2, 1,
                      target + targetLuma + targetLuma / 4, targetChromaWidth))
        return false;
    // Two luma rows, then their one row of each chroma plane, as `bgraToI420` lays out two rows.
    const std::size_t rowWidth = std::size_t(width);
    rows.resize(rowWidth * 3);
    for (int row = 0; row < height; row += 2) {
        bgraToI420(source + std::size_t(row) * stride, width, 2, stride, rows.data());
        luma.add(rows.data());
        luma.add(rows.data() + rowWidth);
        blue.add(rows.data() + 2 * rowWidth);
        red.add(rows.data() + 2 * rowWidth + rowWidth / 2);
    }
    return true;
}

}
