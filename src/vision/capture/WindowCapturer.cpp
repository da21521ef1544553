/*
 * Runs a capture session for one window and turns its frames into a small ring of canvas-sized
 * samples. The session calls onFrame on its own thread, which throttles, letterboxes through store
 * and hands the result to the callback; readers take frames from the ring. Starting, stopping and
 * restarting are serialised by stateMutex, and a generation number tells a waiting restart that a
 * newer start or stop has overruled it. Locks nest in one order: stateMutex, then sessionMutex,
 * then ringMutex or callbackMutex. The frame handler never takes stateMutex, since teardown waits
 * for it with that lock held.
 */
#include "vision/capture/WindowCapturer.h"

#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/WindowCapture.h"
#include "vision/capture/Letterbox.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace wgc {

namespace {

constexpr char kTag[] = "Capturer";
constexpr int kFramesPerSecond = 1;
constexpr int kBufferSeconds = 5;
// Five seconds at one frame a second, plus one: 6 frames.
constexpr std::size_t kRingCapacity = kFramesPerSecond * kBufferSeconds + 1;
constexpr std::size_t kIdleRingCapacity = 1;
/// The window is offered more often than frames are kept, so that the throttle keeps one a
/// second without drifting behind it.
constexpr std::chrono::milliseconds kOfferInterval{100};
constexpr int kRestartAttempts = 5;
// One pause between each two attempts, so this needs kRestartAttempts - 1 entries; a restart that
// keeps failing sleeps 6.5 seconds in all.
constexpr int kRestartDelaysMs[] = {500, 1000, 2000, 3000};
constexpr std::size_t kLogBuffer = 1024;

enum Level { Debug = 0, Info = 1, Warn = 2, Error = 3 };

void standardErrorSink(int level, const char* tag, const char* text)
{
    static const char* const names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    const char* name = level >= 0 && level <= 3 ? names[level] : "INFO";
    std::fprintf(stderr, "[wgc:%s] %s %s\n", tag, name, text);
}

// Atomic because lines are logged from the capture and restart threads as well as from callers.
std::atomic<LogSink> g_sink = standardErrorSink;

std::int64_t wallNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

CaptureError fromPlatform(platform::WindowCapture::Start start)
{
    using Start = platform::WindowCapture::Start;
    switch (start) {
    case Start::ok:
        return CaptureError::Ok;
    case Start::invalidWindow:
        return CaptureError::CaptureItemFailed;
    case Start::unsupported:
        return CaptureError::WgcUnsupported;
    case Start::sessionFailed:
        break;
    }
    // sessionFailed and any value the switch does not name end here.
    return CaptureError::SessionFailed;
}

}

const char* captureErrorName(int code)
{
    // Indexed by the CaptureError value, so the order must follow the enum and the bound below
    // must grow with it.
    static const char* const names[] = {
        "Ok",           "InvalidWindow", "WgcUnsupported", "D3DDeviceFailed", "CaptureItemFailed",
        "SessionFailed"};
    return code >= 0 && code <= 5 ? names[code] : "Unknown";
}

void setLogSink(LogSink sink)
{
    g_sink = sink;
}

void log(int level, const char* tag, const char* format, ...)
{
    // Read once, so the null check and the call use the same sink even if setLogSink runs in
    // between.
    const LogSink sink = g_sink;
    if (!sink)
        return;
    char text[kLogBuffer];
    va_list arguments;
    va_start(arguments, format);
    // Longer lines are cut to 1023 characters and still end in a null. The sink may be called with
    // the capturer's locks held, so it must not call back into the capturer.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    sink(level, tag, text);
}

// Shared ownership lets a detached restart thread keep this alive after the WindowCapturer is
// gone.
struct WindowCapturer::Impl : std::enable_shared_from_this<WindowCapturer::Impl> {
    // Held through a whole start or stop and each restart attempt; it guards session.
    std::mutex stateMutex;
    // Guards the content size and lastAcceptedUs, and is held for all of onFrame.
    std::mutex sessionMutex;
    mutable std::mutex ringMutex;
    std::deque<std::shared_ptr<const CapturedFrame>> ring;
    std::size_t ringCapacity = kIdleRingCapacity;
    /// The last frame that left the ring while nothing else held it: the next one is drawn into
    /// its canvas rather than a fresh one, which would cost its pages' first touch and clearing.
    std::shared_ptr<CapturedFrame> spare;
    std::atomic<bool> active = false;
    // Whether the owner wants a capture at all; active tells whether one is running. A lost
    // session clears active alone, and that difference is what permits a restart.
    std::atomic<bool> wanted = false;
    // True while a restart thread exists, so a second loss does not start another.
    std::atomic<bool> restartPending = false;
    // Moves on with each accepted start and each stop; a restart compares it with the value it was
    // launched with.
    std::atomic<std::uint64_t> generation = 0;
    std::atomic<platform::WindowHandle> targetWindow = platform::WindowHandle::none;
    std::int64_t lastAcceptedUs = 0;
    std::unique_ptr<platform::WindowCapture> session;
    int lastContentWidth = 0;
    int lastContentHeight = 0;
    std::mutex callbackMutex;
    FrameCallback frameCallback;

    CaptureError startSequence(platform::WindowHandle window);
    void teardown();
    void onFrame(platform::FrameArrival& arrival);
    std::shared_ptr<const CapturedFrame> store(const platform::WindowPixels& pixels,
                                               std::int64_t timeUs, std::string& error);
    void scheduleRestart();
    void restart(platform::WindowHandle window, std::uint64_t startedAt);
};

// Expects stateMutex held and any former session torn down. On failure nothing but the log has
// changed, and the caller decides whether to try again.
CaptureError WindowCapturer::Impl::startSequence(platform::WindowHandle window)
{
    platform::WindowCapture::Events events;
    // A bare this is enough: the Impl owns the session, and ending the session waits for its
    // thread.
    events.frame = [this](platform::FrameArrival& arrival) { onFrame(arrival); };
    events.closed = [this] {
        log(Info, kTag, "capture item closed, scheduling restart");
        active = false;
        scheduleRestart();
    };
    events.lost = [this] {
        log(Error, kTag, "D3D device removed, scheduling restart");
        active = false;
        scheduleRestart();
    };
    platform::WindowCapture::Start started;
    std::unique_ptr<platform::WindowCapture> capture =
        platform::WindowCapture::start(window, std::move(events), kOfferInterval, started);
    if (!capture) {
        const CaptureError error = fromPlatform(started);
        log(Error, kTag, "window capture could not start: %s", captureErrorName(int(error)));
        return error;
    }
    // Looks up the window's size so that a first frame of that size is not reported as a resize.
    const platform::OtherWindow described = [&] {
        for (const platform::OtherWindow& other : platform::topLevelWindows())
            if (other.handle == window)
                return other;
        return platform::OtherWindow{};
    }();
    {
        const std::scoped_lock lock(sessionMutex);
        lastContentWidth = described.width;
        lastContentHeight = described.height;
        targetWindow = window;
        lastAcceptedUs = 0;
    }
    std::size_t capacity = 0;
    {
        const std::scoped_lock lock(ringMutex);
        ringCapacity = kRingCapacity;
        // Frames of the earlier session stay readable until a new one has started, and go here so
        // that two sessions never mix in the ring.
        ring.clear();
        capacity = ringCapacity;
    }
    // Only now does onFrame accept anything; frames that arrived earlier were dropped, so none can
    // land in the ring before it is cleared.
    active = true;
    session = std::move(capture);
    log(Info, kTag, "started hwnd=%p size=%dx%d fps=%d buffer=%ds capacity=%zu canvas=%dx%d",
        reinterpret_cast<void*>(window), described.width, described.height, kFramesPerSecond,
        kBufferSeconds, capacity, kCanvasWidth, kCanvasHeight);
    return CaptureError::Ok;
}

// Expects stateMutex held and must not run on the session's own thread, which would then wait for
// itself. The ring is left alone; stop empties it.
void WindowCapturer::Impl::teardown()
{
    // Cleared first, so a handler that has not yet passed its check returns at once and the wait
    // below stays short.
    active = false;
    // Ending the session waits for its thread, so no lock that the frame handler takes is held.
    session.reset();
    const std::scoped_lock lock(sessionMutex);
    lastContentWidth = lastContentHeight = 0;
    targetWindow = platform::WindowHandle::none;
    lastAcceptedUs = 0;
}

void WindowCapturer::Impl::onFrame(platform::FrameArrival& arrival)
{
    std::shared_ptr<const CapturedFrame> stored;
    {
        const std::scoped_lock lock(sessionMutex);
        if (!active)
            return;
        const int width = arrival.contentWidth();
        const int height = arrival.contentHeight();
        const std::int64_t timeUs = arrival.timeUs();
        const bool resized = width != lastContentWidth || height != lastContentHeight;
        // The throttle is asked before the pixels are read, so the offers in between, about nine
        // in ten, cost no copy.
        const bool accept = throttleAccepts(lastAcceptedUs, timeUs);
        if (accept) {
            const platform::WindowPixels pixels = arrival.read(width, height);
            // An empty read leaves lastAcceptedUs as it was, so the next offer is tried at once
            // rather than a second later.
            if (!pixels.bytes.empty()) {
                // Set before the frame is stored: a failed resize also uses up this second, which
                // limits the error to one log line a second.
                lastAcceptedUs = timeUs;
                std::string error;
                stored = store(pixels, timeUs, error);
                if (!stored)
                    log(Error, kTag, "OpenCV resize failed: %s", error.c_str());
            }
        }
        if (resized && width > 0 && height > 0) {
            lastContentWidth = width;
            lastContentHeight = height;
            log(Info, kTag, "window resized, frame pool recreated to %dx%d", width, height);
        }
        if (!stored)
            return;
        // Held during the call, so setFrameCallback returns only when a running callback has
        // finished.
        const std::scoped_lock callbackLock(callbackMutex);
        if (frameCallback)
            frameCallback(stored);
    }
}

std::shared_ptr<const CapturedFrame>
WindowCapturer::Impl::store(const platform::WindowPixels& pixels, std::int64_t timeUs,
                            std::string& error)
{
    std::shared_ptr<CapturedFrame> frame;
    {
        const std::scoped_lock lock(ringMutex);
        // Taken out under the lock but drawn without it, so readers are not held up by the
        // scaling.
        frame = std::move(spare);
    }
    if (!frame)
        frame = std::make_shared<CapturedFrame>();
    frame->captureTimeUs = timeUs;
    frame->wallTimeMs = wallNowMs();
    // On failure the frame is released, and the next call makes a new one.
    if (!letterboxInto(*frame, pixels.bytes.data(), pixels.width, pixels.height, pixels.stride,
                       &error))
        return nullptr;
    const std::scoped_lock lock(ringMutex);
    // With capacity 6 and 6 frames held, one is popped and the new one becomes the sixth. A frame
    // that a reader still shares is popped too, but not reused: its last holder frees it.
    while (ring.size() >= ringCapacity) {
        // Held by the ring alone, under its lock: no one can take it any more. It was made
        // here, not as a constant.
        if (ring.front().use_count() == 1) {
            // The count is read relaxed; the fence orders the readers' last reads before the
            // frame is drawn over.
            std::atomic_thread_fence(std::memory_order_acquire);
            spare = std::const_pointer_cast<CapturedFrame>(std::move(ring.front()));
        }
        ring.pop_front();
    }
    ring.push_back(frame);
    return frame;
}

// Called on the session's thread, which is why the work moves to another: restarting ends the
// session, and that waits for this very thread.
void WindowCapturer::Impl::scheduleRestart()
{
    if (!wanted)
        return;
    bool expected = false;
    // The exchange lets one caller through when closed and lost are both reported.
    if (!restartPending.compare_exchange_strong(expected, true))
        return;
    // The thread holds the state, so a capturer that goes while it waits leaves it sound.
    std::thread([self = shared_from_this(), window = targetWindow.load(),
                 startedAt = generation.load()] {
        // The window is passed along because teardown resets targetWindow before the first
        // attempt.
        self->restart(window, startedAt);
    }).detach();
}

void WindowCapturer::Impl::restart(platform::WindowHandle window, std::uint64_t startedAt)
{
    CaptureError result = CaptureError::SessionFailed;
    for (int attempt = 1; attempt <= kRestartAttempts; ++attempt) {
        {
            // Taken anew for each attempt and free during the pauses, so start and stop need not
            // wait for the whole series.
            const std::scoped_lock lock(stateMutex);
            // A stop, or a start for any window, has come since the loss; the capture is now
            // theirs to run.
            if (!wanted || generation != startedAt) {
                restartPending = false;
                return;
            }
            teardown();
            // Checked on each attempt, since the window may close during a pause.
            if (window == platform::WindowHandle::none || !platform::windowExists(window)) {
                log(Warn, kTag, "target window gone, not restarting capture");
                restartPending = false;
                return;
            }
            result = startSequence(window);
        }
        if (result == CaptureError::Ok) {
            log(Info, kTag, "capture restarted after session loss");
            restartPending = false;
            return;
        }
        // No pause after the fifth attempt, for which the table has no entry.
        if (attempt < kRestartAttempts)
            std::this_thread::sleep_for(std::chrono::milliseconds(kRestartDelaysMs[attempt - 1]));
    }
    log(Error, kTag, "restart after session loss failed: %s", captureErrorName(int(result)));
    restartPending = false;
}

WindowCapturer::WindowCapturer()
    : m_impl(std::make_shared<Impl>())
{
}

WindowCapturer::~WindowCapturer()
{
    // Removed first: this waits for a running callback, and none follows while stop ends the
    // session.
    setFrameCallback({});
    stop();
}

CaptureError WindowCapturer::start(platform::WindowHandle window)
{
    Impl& impl = *m_impl;
    const std::scoped_lock lock(impl.stateMutex);
    // Refused before any state changes, so a capture already running goes on.
    if (window == platform::WindowHandle::none || !platform::windowExists(window)) {
        log(Error, kTag, "start: invalid HWND %p", reinterpret_cast<void*>(window));
        return CaptureError::InvalidWindow;
    }
    impl.wanted = true;
    // Calls off a restart that is still waiting, so it cannot undo this start.
    ++impl.generation;
    if (impl.active && window == impl.targetWindow)
        return CaptureError::Ok;
    // After a loss active is false but the dead session is still held, so both are checked.
    if (impl.active || impl.session)
        impl.teardown();
    return impl.startSequence(window);
}

void WindowCapturer::stop()
{
    Impl& impl = *m_impl;
    const std::scoped_lock lock(impl.stateMutex);
    // Cleared before the teardown, so a loss reported meanwhile schedules no restart.
    impl.wanted = false;
    ++impl.generation;
    impl.teardown();
    const std::scoped_lock ringLock(impl.ringMutex);
    // Swapping also gives back the deque's own memory. Frames shared with readers live on until
    // they are released.
    std::deque<std::shared_ptr<const CapturedFrame>>().swap(impl.ring);
    impl.spare.reset();
}

bool WindowCapturer::isActive() const
{
    return m_impl->active;
}

void WindowCapturer::setFrameCallback(FrameCallback callback)
{
    const std::scoped_lock lock(m_impl->callbackMutex);
    m_impl->frameCallback = std::move(callback);
}

bool WindowCapturer::latestFrame(CapturedFrame& out) const
{
    const std::scoped_lock lock(m_impl->ringMutex);
    if (m_impl->ring.empty())
        return false;
    out = *m_impl->ring.back();
    return true;
}

std::vector<CapturedFrame> WindowCapturer::recentFrames(std::size_t count) const
{
    const std::scoped_lock lock(m_impl->ringMutex);
    // Asking for 10 with 6 stored gives all 6; asking for 2 starts two before the end.
    const std::size_t taken = std::min(count, m_impl->ring.size());
    std::vector<CapturedFrame> frames;
    frames.reserve(taken);
    for (auto frame = m_impl->ring.end() - std::ptrdiff_t(taken); frame != m_impl->ring.end();
         ++frame)
        frames.push_back(**frame);
    return frames;
}

std::vector<std::shared_ptr<const CapturedFrame>>
WindowCapturer::newestFrames(std::size_t count) const
{
    const std::scoped_lock lock(m_impl->ringMutex);
    const std::size_t taken = std::min(count, m_impl->ring.size());
    // While the caller holds these pointers their count stays above one, so store does not draw
    // over them.
    return {m_impl->ring.end() - std::ptrdiff_t(taken), m_impl->ring.end()};
}

}
