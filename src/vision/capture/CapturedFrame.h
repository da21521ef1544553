#pragma once

#include <cstdint>
#include <vector>

namespace wgc {

inline constexpr int kCanvasWidth = 1920;
inline constexpr int kCanvasHeight = 1080;
inline constexpr int kCanvasBytes = kCanvasWidth * kCanvasHeight * 4;

/// One sample of the captured window, letterboxed into the canvas.
struct CapturedFrame {
    /// The canvas, rows top to bottom, 4 bytes per pixel in the order B, G, R, A.
    std::vector<std::uint8_t> bgra;
    std::int32_t width = 0;
    std::int32_t height = 0;
    /// The monotonic clock when the window offered the frame.
    std::int64_t captureTimeUs = 0;
    /// The system clock when the frame was stored, ms since 1970.
    std::int64_t wallTimeMs = 0;
};

}
