#pragma once

#include "platform/desktop/WindowHandle.h"
#include "vision/capture/CapturedFrame.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace wgc {

/// The result of a start; `captureErrorName` names it in logs.
enum class CaptureError {
    Ok = 0,
    InvalidWindow = 1,
    WgcUnsupported = 2,
    D3DDeviceFailed = 3,
    CaptureItemFailed = 4,
    SessionFailed = 5,
};
const char* captureErrorName(int code);

/// Levels of the capture log: 0 debug, 1 info, 2 warn, 3 error.
using LogSink = void (*)(int level, const char* tag, const char* text);
/// Null drops every line. The first value writes to standard error.
void setLogSink(LogSink sink);
void log(int level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// Captures the game's window, one sample a second letterboxed into the canvas, and keeps the
/// newest samples in a ring. A lost session is restarted in the background while the window
/// lives. The application makes one and hands it to the game vision; any thread.
class WindowCapturer {
public:
    WindowCapturer();
    /// Ends the capture and waits for its thread; a restart still waiting lets go on its own.
    ~WindowCapturer();
    WindowCapturer(const WindowCapturer&) = delete;
    WindowCapturer& operator=(const WindowCapturer&) = delete;

    /// `Ok` at once when this window is captured already.
    CaptureError start(platform::WindowHandle window);
    /// Also empties the ring.
    void stop();
    bool isActive() const;

    /// The frame just stored, shared with the ring and never changed.
    using FrameCallback = std::function<void(const std::shared_ptr<const CapturedFrame>& frame)>;
    /// Runs after every frame stored, on the capture thread, with the capturer's locks held and
    /// that frame: it must be short and must not call the capturer. Empty removes it.
    void setFrameCallback(FrameCallback callback);

    /// A copy of the newest frame; false when there is none.
    bool latestFrame(CapturedFrame& out) const;
    /// Copies of the newest `count` frames at most, oldest first.
    std::vector<CapturedFrame> recentFrames(std::size_t count) const;
    /// The newest `count` frames at most, oldest first, shared with the ring: no pixel is copied.
    std::vector<std::shared_ptr<const CapturedFrame>> newestFrames(std::size_t count) const;

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

}
