#include "vision/capture/WindowCapturer.h"

#include "vision/GameVision.h"
#include "vision/capture/FindGameWindow.h"

#include "FakeGame.h"
#include "support/BetweenTests.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

using wgc::CapturedFrame;
using wgc::CaptureError;
using wgc::WindowCapturer;

namespace {

const test::BetweenTests captureLog{[] { lumiaro::vision::installCaptureLogSink(); }};

// The fields follow the byte order of a pixel, so {0, 0, 255} is red and {255, 0, 0} is blue.
struct Bgr {
    int blue, green, red;
};

Bgr at(const CapturedFrame& frame, int x, int y)
{
    // Rows follow each other without padding, four bytes a pixel: (330, 190) on a canvas 1920 wide
    // starts at (190 x 1920 + 330) x 4 = 1460520. Nothing is checked against the buffer's size, so
    // the frame must be filled and the point inside it. The fourth byte is left out.
    const std::uint8_t* pixel = &frame.bgra[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    return {pixel[0], pixel[1], pixel[2]};
}

void expectColour(const CapturedFrame& frame, int x, int y, Bgr wanted)
{
    const Bgr got = at(frame, x, y);
    EXPECT_NEAR(got.blue, wanted.blue, 8) << x << "," << y;
    EXPECT_NEAR(got.green, wanted.green, 8) << x << "," << y;
    EXPECT_NEAR(got.red, wanted.red, 8) << x << "," << y;
}

std::size_t ringSize(const WindowCapturer& capturer)
{
    // A hundred is far above the ring's capacity of six, so this counts everything it holds.
    return capturer.recentFrames(100).size();
}

}

TEST(WindowCapturer, RefusesAHandleThatIsNoWindow)
{
    WindowCapturer capturer;
    testing_support::LogCapture log;
    EXPECT_EQ(capturer.start(platform::WindowHandle(0x7ffffff0)), CaptureError::InvalidWindow);
    EXPECT_EQ(capturer.start(platform::WindowHandle::none), CaptureError::InvalidWindow);
    EXPECT_FALSE(capturer.isActive());
    // A number that belongs to no window and the empty handle end in the same line, once each.
    EXPECT_EQ(log.count("start: invalid HWND"), 2);
}

TEST(WindowCapturer, SamplesTheGameOnceASecondLetterboxedIntoTheCanvas)
{
    test::FakeGame game("Quadrants", 1280, 720);
    WindowCapturer capturer;
    std::atomic<int> stored = 0;
    capturer.setFrameCallback([&](const std::shared_ptr<const CapturedFrame>& frame) {
        if (frame && frame->bgra.size() == size_t(wgc::kCanvasBytes))
            ++stored;
    });
    testing_support::LogCapture log;
    ASSERT_EQ(capturer.start(game.window()), CaptureError::Ok);
    // Starting again on the window already being captured succeeds without a restart, which is why
    // "started" is counted once below.
    EXPECT_EQ(capturer.start(game.window()), CaptureError::Ok);
    EXPECT_EQ(log.count("started hwnd="), 1);
    EXPECT_EQ(log.count("size=1280x720 fps=1 buffer=5s capacity=6 canvas=1920x1080"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return ringSize(capturer) >= 3; }, std::chrono::seconds(20)));

    CapturedFrame newest;
    ASSERT_TRUE(capturer.latestFrame(newest));
    ASSERT_EQ(newest.bgra.size(), size_t(wgc::kCanvasBytes));
    // The window is centred without scaling: (1920 - 1280) / 2 = 320 columns lie to its left and
    // (1080 - 720) / 2 = 180 rows above it. The window's own (10, 10) is therefore at (330, 190).
    expectColour(newest, 320 + 10, 180 + 10, {0, 0, 255});
    expectColour(newest, 320 + 1270, 180 + 10, {0, 255, 0});
    expectColour(newest, 320 + 10, 180 + 710, {255, 0, 0});
    expectColour(newest, 320 + 1270, 180 + 710, {255, 255, 255});
    // Column 319 is the last one of the left border and row 179 the last one of the top border, so
    // a picture that is off by a pixel would show here.
    expectColour(newest, 319, 500, {0, 0, 0});
    expectColour(newest, 1000, 179, {0, 0, 0});

    const std::vector<CapturedFrame> recent = capturer.recentFrames(3);
    ASSERT_EQ(recent.size(), 3u);
    // Holds because samples are a second apart and this read follows latestFrame closely. Slow
    // work put between the two could let a newer frame in.
    EXPECT_EQ(recent.back().captureTimeUs, newest.captureTimeUs);
    for (size_t i = 1; i < recent.size(); ++i) {
        EXPECT_GE(recent[i].captureTimeUs - recent[i - 1].captureTimeUs, 1'000'000);
        EXPECT_GE(recent[i].wallTimeMs, recent[i - 1].wallTimeMs);
    }
    EXPECT_GE(stored.load(), 3);

    // The shared view holds the ring's own frames, oldest first, and never more than asked.
    const auto shared = capturer.newestFrames(3);
    ASSERT_EQ(shared.size(), 3u);
    // One owner is the vector here, so a second one means that the ring still holds the very same
    // frame and no copy was made.
    EXPECT_GE(shared.back().use_count(), 2);
    for (size_t i = 1; i < shared.size(); ++i)
        EXPECT_GT(shared[i]->captureTimeUs, shared[i - 1]->captureTimeUs);

    capturer.stop();
    EXPECT_FALSE(capturer.isActive());
    // An explicit stop empties the ring, unlike the closing of the window, after which the frames
    // stay.
    EXPECT_EQ(ringSize(capturer), 0u);
}

// A frame that leaves the ring is drawn over by a later one only when nothing else holds it: the
// first two stay with the callback's owner while the ring wraps past them and past the others.
TEST(WindowCapturer, NeverDrawsOverAFrameThatIsStillHeld)
{
    test::FakeGame game("Held", 1280, 720);
    WindowCapturer capturer;
    std::mutex heldMutex;
    std::vector<std::pair<std::shared_ptr<const CapturedFrame>, std::int64_t>> held;
    std::atomic<int> stored = 0;
    capturer.setFrameCallback([&](const std::shared_ptr<const CapturedFrame>& frame) {
        // The old value is compared, so the frames counted 0 and 1 are kept and later ones are
        // just counted. The time is stored beside the pointer, because a reused frame would change
        // its own.
        if (stored++ < 2) {
            const std::scoped_lock lock(heldMutex);
            held.emplace_back(frame, frame->captureTimeUs);
        }
    });
    ASSERT_EQ(capturer.start(game.window()), CaptureError::Ok);
    const std::size_t capacity = 6;
    // After nine frames the ring holds the fourth to the ninth. The two held ones have left it,
    // and so has the third, which nobody holds, so there has been occasion to reuse a frame.
    ASSERT_TRUE(
        test::waitUntil([&] { return stored >= int(capacity) + 3; }, std::chrono::seconds(30)));
    capturer.setFrameCallback({});
    const auto ring = capturer.newestFrames(capacity);
    ASSERT_EQ(ring.size(), capacity);
    for (std::size_t i = 1; i < ring.size(); ++i) {
        EXPECT_NE(ring[i], ring[i - 1]);
        EXPECT_GT(ring[i]->captureTimeUs, ring[i - 1]->captureTimeUs);
    }
    const std::scoped_lock lock(heldMutex);
    ASSERT_EQ(held.size(), 2u);
    for (const auto& [frame, takenAt] : held) {
        EXPECT_EQ(frame->captureTimeUs, takenAt);
        // Older than the oldest frame in the ring, so the held ones really have left it and the
        // check above is not met trivially.
        EXPECT_LT(frame->captureTimeUs, ring.front()->captureTimeUs);
        expectColour(*frame, 320 + 10, 180 + 10, {0, 0, 255});
    }
    capturer.stop();
}

// A game minimised and restored, or one that leaves the screen while it changes its display mode,
// is shown again as it looks now, not as it looked when it left.
TEST(WindowCapturer, SamplesTheGameAsItLooksAfterItsWindowCameBack)
{
    test::FakeGame game("Returning", 1280, 720);
    WindowCapturer capturer;
    ASSERT_EQ(capturer.start(game.window()), CaptureError::Ok);
    ASSERT_TRUE(test::waitUntil([&] { return ringSize(capturer) >= 1; }, std::chrono::seconds(20)));
    CapturedFrame before;
    ASSERT_TRUE(capturer.latestFrame(before));
    expectColour(before, 320 + 10, 180 + 10, {0, 0, 255});

    game.leaveAndReturn();
    // Taken after the window is back, so a frame with a later time can't show the old look. The
    // comparison relies on captureTimeUs being read from this same steady clock.
    const std::int64_t backUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
    CapturedFrame after;
    ASSERT_TRUE(
        test::waitUntil([&] { return capturer.latestFrame(after) && after.captureTimeUs > backUs; },
                        std::chrono::seconds(20)));
    // The colours have moved round by one corner: the red of the top left is now at the top right,
    // and the green from there at the bottom right. An old frame would still be red here.
    expectColour(after, 320 + 10, 180 + 10, {255, 0, 0});
    expectColour(after, 320 + 1270, 180 + 10, {0, 0, 255});
    expectColour(after, 320 + 1270, 180 + 710, {0, 255, 0});
    EXPECT_TRUE(capturer.isActive());
    capturer.stop();
}

// A capture stopped while the game is off the screen, and started again before it is back, samples
// the game as it shows again.
TEST(WindowCapturer, StartedWhileTheGameIsHiddenSamplesItOnceItIsBack)
{
    test::FakeGame game("Hiding", 1280, 720);
    WindowCapturer capturer;
    ASSERT_EQ(capturer.start(game.window()), CaptureError::Ok);
    ASSERT_TRUE(test::waitUntil([&] { return ringSize(capturer) >= 1; }, std::chrono::seconds(20)));

    game.leave();
    // The stop empties the ring, so whatever latestFrame gives later was taken after the second
    // start.
    capturer.stop();
    // A window that is off the screen is still a valid one, so the start has to succeed and wait
    // for its first frame.
    ASSERT_EQ(capturer.start(game.window()), CaptureError::Ok);
    game.comeBack();
    CapturedFrame back;
    ASSERT_TRUE(
        test::waitUntil([&] { return capturer.latestFrame(back); }, std::chrono::seconds(20)));
    expectColour(back, 320 + 10, 180 + 10, {255, 0, 0});
    expectColour(back, 320 + 1270, 180 + 10, {0, 0, 255});
    EXPECT_TRUE(capturer.isActive());
    capturer.stop();
}

TEST(WindowCapturer, GivesUpRestartingWhenTheGameWindowIsGone)
{
    // Held by pointer so that the window can be destroyed while the capturer goes on living.
    auto game = std::make_unique<test::FakeGame>("Closing", 1280, 720);
    WindowCapturer capturer;
    ASSERT_EQ(capturer.start(game->window()), CaptureError::Ok);
    ASSERT_TRUE(test::waitUntil([&] { return ringSize(capturer) >= 1; }, std::chrono::seconds(20)));
    // Has to listen before the window goes, or the line about the closed item could be missed.
    testing_support::LogCapture log;
    game.reset();
    EXPECT_TRUE(test::waitUntil(
        [&] { return log.count("target window gone, not restarting capture") == 1; },
        std::chrono::seconds(20)));
    // This line comes first: the closing schedules a restart, and the restart then finds no window
    // and gives up. Once the wait above has ended, both have been logged.
    EXPECT_EQ(log.count("capture item closed, scheduling restart"), 1);
    EXPECT_FALSE(capturer.isActive());
    // The frames taken before the window closed stay for the clips until capture stops.
    EXPECT_GE(ringSize(capturer), 1u);
}

TEST(WindowCapturer, FindsTheGameWindowByItsProcessAndTitle)
{
    test::FakeGame launcher("Launcher", 1280, 720);
    test::FakeGame game("Fake Game Main", 1280, 720);
    // The rule's title is in lower case and the window's is not, so the match must ignore case,
    // and it must pass over the launcher that is open as well.
    test::useGameRules({test::FakeGame::rule(3, "fake game main")});
    EXPECT_EQ(lumiaro::vision::FindGameWindow(3), game.window());
    EXPECT_EQ(lumiaro::vision::FindGameWindow(4), platform::WindowHandle::none);
    test::useGameRules({});
}
