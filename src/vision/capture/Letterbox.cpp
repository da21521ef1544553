/*
 * Fits a window picture onto the fixed capture canvas and decides which offered frames are kept.
 * letterboxInto gets the target rectangle from letterboxPlacement, blanks what surrounds it, then
 * copies the rows as they are at scale 1 or has the frame library shrink them into place.
 */
#include "vision/capture/Letterbox.h"

#include "vision/frames/FrameLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wgc {

namespace {

constexpr std::int64_t kThrottleUs = 1'000'000;
constexpr std::size_t kErrorBuffer = 256;
constexpr std::size_t kPixelBytes = 4;

/// Zeroes the canvas around `place` alone: what lies inside is written over by the source.
void clearBorders(std::uint8_t* canvas, const LetterboxPlacement& place, std::size_t canvasStride)
{
    const std::size_t left = std::size_t(place.x) * kPixelBytes;
    // An odd gap leaves its spare pixel on this side: with 5 pixels over, x is 2, so left is 8
    // bytes and right 12.
    const std::size_t right = canvasStride - left - std::size_t(place.width) * kPixelBytes;
    std::memset(canvas, 0, std::size_t(place.y) * canvasStride);
    for (int row = place.y; row < place.y + place.height; ++row) {
        std::uint8_t* line = canvas + std::size_t(row) * canvasStride;
        std::memset(line, 0, left);
        std::memset(line + canvasStride - right, 0, right);
    }
    const int below = place.y + place.height;
    std::memset(canvas + std::size_t(below) * canvasStride, 0,
                std::size_t(kCanvasHeight - below) * canvasStride);
}

}

LetterboxPlacement letterboxPlacement(int width, int height)
{
    // The 1.0 keeps small sources at their own size, and the smaller ratio wins so that both sides
    // fit: twice the canvas width at canvas height gives 0.5. Width and height are divisors and
    // must be above zero.
    const double scale =
        std::min({1.0, double(kCanvasWidth) / width, double(kCanvasHeight) / height});
    // Rounding can take the short side of a very thin source to 0; the clamp leaves it one pixel.
    const int targetWidth = std::clamp(int(std::lround(scale * width)), 1, kCanvasWidth);
    const int targetHeight = std::clamp(int(std::lround(scale * height)), 1, kCanvasHeight);
    return {(kCanvasWidth - targetWidth) / 2, (kCanvasHeight - targetHeight) / 2, targetWidth,
            targetHeight};
}

bool letterboxInto(CapturedFrame& frame, const std::uint8_t* pixels, int width, int height,
                   int stride, std::string* error)
{
    frame.width = kCanvasWidth;
    frame.height = kCanvasHeight;
    // A reused frame already has this size and keeps its old pixels, hence the clearing on each
    // call.
    frame.bgra.resize(kCanvasBytes);
    const LetterboxPlacement place = letterboxPlacement(width, height);
    constexpr std::size_t canvasStride = std::size_t(kCanvasWidth) * kPixelBytes;
    clearBorders(frame.bgra.data(), place, canvasStride);
    std::uint8_t* target = frame.bgra.data() + std::size_t(place.y) * canvasStride
                           + std::size_t(place.x) * kPixelBytes;
    // Row by row, because source and canvas rows can differ in byte length.
    if (place.width == width && place.height == height) {
        for (int row = 0; row < height; ++row)
            std::memcpy(target + std::size_t(row) * canvasStride,
                        pixels + std::size_t(row) * std::size_t(stride),
                        std::size_t(width) * kPixelBytes);
        return true;
    }
    const lumiaro::vision::FrameLibrary* library = lumiaro::vision::FrameLibrary::get();
    if (!library) {
        if (error)
            *error = lumiaro::vision::FrameLibrary::failure();
        return false;
    }
    char reason[kErrorBuffer] = {};
    if (library->resize(pixels, width, height, std::size_t(stride), target, place.width,
                        place.height, canvasStride, int(kPixelBytes), VISION_FRAMES_AREA, reason,
                        sizeof reason)
        != VISION_FRAMES_OK) {
        if (error)
            *error = reason;
        return false;
    }
    return true;
}

bool throttleAccepts(std::int64_t lastAcceptedUs, std::int64_t timeUs)
{
    // With the last one at 5,000,000, a frame at 5,900,000 is refused and one at 6,000,000
    // accepted.
    return lastAcceptedUs == 0 || timeUs - lastAcceptedUs >= kThrottleUs;
}

}
