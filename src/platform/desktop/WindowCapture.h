#pragma once

#include "platform/desktop/WindowHandle.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace platform {

/// The pixels of one frame of a captured window: rows top to bottom, 4 bytes per pixel in the
/// order B, G, R, A, `stride` bytes from one row to the next. Valid only inside the callback.
struct WindowPixels {
    std::span<const std::uint8_t> bytes;
    int width = 0;
    int height = 0;
    int stride = 0;
};

/// One frame that the window has to offer. Reading its pixels costs a copy out of the window
/// system, so a caller that does not want the frame leaves `read` uncalled.
class FrameArrival {
public:
    virtual ~FrameArrival() = default;
    /// The monotonic clock when the frame was taken, in microseconds.
    virtual std::int64_t timeUs() const = 0;
    /// The window's size now.
    virtual int contentWidth() const = 0;
    virtual int contentHeight() const = 0;
    /// At most `maxWidth` × `maxHeight` of the window's top-left corner; empty on failure.
    virtual WindowPixels read(int maxWidth, int maxHeight) = 0;
};

/// Captures one window of another program on a thread of its own.
class WindowCapture {
public:
    enum class Start { ok, invalidWindow, unsupported, sessionFailed };

    /// Each runs on the capture thread; none may destroy the capture.
    struct Events {
        std::function<void(FrameArrival&)> frame;
        /// The window was destroyed.
        std::function<void()> closed;
        /// The window system can no longer be read.
        std::function<void()> lost;
    };

    virtual ~WindowCapture() = default;

    /// Offers a frame every `interval` from the start. Null, with `result` set, on failure.
    static std::unique_ptr<WindowCapture> start(WindowHandle window, Events events,
                                                std::chrono::milliseconds interval, Start& result);
};

}
