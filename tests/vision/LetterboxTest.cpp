/*
 * Checks where a captured picture lands on the fixed canvas and which pixels are written there.
 * The first test pins letterboxPlacement against rectangles worked out by hand; the later ones use
 * that function for their expectations and then read what letterboxInto wrote inside and around
 * the rectangle. Most sources hold a single blue value, so one byte tells picture from border. The
 * last test covers throttleAccepts, which works on times alone.
 */
#include "vision/capture/Letterbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

using namespace wgc;

namespace {

/// A source of one colour; the canvas shows it inside its placement and black around it.
std::vector<std::uint8_t> plain(int width, int height, std::uint8_t blue)
{
    // The vector starts zeroed, so green and red stay 0. Alpha 255 sets the picture apart from the
    // border, whose alpha is 0.
    std::vector<std::uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = blue;
        pixels[i + 3] = 255;
    }
    return pixels;
}

/// The threads of this process now.
std::ptrdiff_t threadCount()
{
    // Linux keeps one directory per thread here, and directory_iterator leaves out "." and "..",
    // so the distance is the thread count.
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

std::uint8_t blueAt(const CapturedFrame& frame, int x, int y)
{
    // Uses the canvas width as the row length, so it reads the right pixel only in a frame that
    // letterboxInto has filled.
    return frame.bgra[(size_t(y) * kCanvasWidth + size_t(x)) * 4];
}

}

TEST(Letterbox, ShrinksLargeSourcesKeepingTheirShapeAndNeverEnlargesSmallOnes)
{
    // 2560x1080 shrinks by 0.75 to 1920x810, and the 270 rows left over give 135 above. 1080x1920
    // shrinks by 0.5625 to 607.5 columns, rounded to 608, which leaves 656 on the left. For 1x1
    // the halves 959.5 and 539.5 are rounded down.
    const struct {
        int width, height;
        LetterboxPlacement place;
    } cases[] = {
        {3840, 2160, {0, 0, 1920, 1080}},  {1280, 720, {320, 180, 1280, 720}},
        {2560, 1080, {0, 135, 1920, 810}}, {1920, 1080, {0, 0, 1920, 1080}},
        {1080, 1920, {656, 0, 608, 1080}}, {1, 1, {959, 539, 1, 1}},
    };
    for (const auto& [width, height, place] : cases) {
        const LetterboxPlacement got = letterboxPlacement(width, height);
        EXPECT_EQ(got.x, place.x) << width << "x" << height;
        EXPECT_EQ(got.y, place.y) << width << "x" << height;
        EXPECT_EQ(got.width, place.width) << width << "x" << height;
        EXPECT_EQ(got.height, place.height) << width << "x" << height;
    }
}

TEST(Letterbox, FillsTheCanvasWithTheSourceInsideBlackBorders)
{
    for (const auto& [width, height] : {std::pair{1280, 720}, {2560, 1080}, {3840, 2160}}) {
        const std::vector<std::uint8_t> source = plain(width, height, 200);
        CapturedFrame frame;
        frame.bgra.assign(kCanvasBytes, 0x55); // what an earlier frame left behind
        letterboxInto(frame, source.data(), width, height, width * 4);
        const LetterboxPlacement place = letterboxPlacement(width, height);
        ASSERT_EQ(frame.bgra.size(), size_t(kCanvasBytes));
        EXPECT_EQ(frame.width, kCanvasWidth);
        EXPECT_EQ(frame.height, kCanvasHeight);
        // Two opposite corners, the last one taken with -1, catch a picture that is one pixel off
        // in position or size.
        EXPECT_EQ(blueAt(frame, place.x, place.y), 200) << width;
        EXPECT_EQ(blueAt(frame, place.x + place.width - 1, place.y + place.height - 1), 200);
        if (place.y > 0) {
            EXPECT_EQ(blueAt(frame, kCanvasWidth / 2, place.y - 1), 0) << width;
        }
        if (place.x > 0) {
            EXPECT_EQ(blueAt(frame, place.x - 1, kCanvasHeight / 2), 0) << width;
        }
    }
}

TEST(Letterbox, LeavesNothingOfAnEarlierFrameAroundTheSource)
{
    // Bands above and below, pillars at the sides, and a small source with both.
    for (const auto& [width, height] : {std::pair{2560, 1080}, {1080, 1920}, {1280, 720}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        const std::vector<std::uint8_t> source = plain(width, height, 200);
        CapturedFrame frame;
        frame.bgra.assign(kCanvasBytes, 0x55);
        ASSERT_TRUE(letterboxInto(frame, source.data(), width, height, width * 4));
        const LetterboxPlacement place = letterboxPlacement(width, height);
        // Counted instead of asserted per pixel, so a failure reports two numbers and not up to
        // 2,073,600 messages.
        int strayBorder = 0, strayInside = 0;
        for (int y = 0; y < kCanvasHeight; ++y)
            for (int x = 0; x < kCanvasWidth; ++x) {
                const bool inside = x >= place.x && x < place.x + place.width && y >= place.y
                                    && y < place.y + place.height;
                const std::uint8_t* pixel =
                    frame.bgra.data() + (std::size_t(y) * kCanvasWidth + std::size_t(x)) * 4;
                // The border must be zero in all four bytes, alpha too.
                if (inside)
                    strayInside += pixel[0] != 200 || pixel[3] != 255;
                else
                    strayBorder += pixel[0] != 0 || pixel[1] != 0 || pixel[2] != 0 || pixel[3] != 0;
            }
        EXPECT_EQ(strayBorder, 0);
        EXPECT_EQ(strayInside, 0);
    }
}

TEST(Letterbox, ReadsRowsByTheirStrideAndCopiesAnUnscaledSourceExactly)
{
    // A row takes 2560 + 64 = 2624 bytes. Code that took width * 4 as the row length would drift
    // by 16 pixels with each row.
    const int width = 640, height = 360, stride = width * 4 + 64;
    std::vector<std::uint8_t> source(size_t(stride) * height, 0xEE); // padding would show as 0xEE
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            source[size_t(y) * stride + size_t(x) * 4] = std::uint8_t((x + y) % 251);
    CapturedFrame frame;
    letterboxInto(frame, source.data(), width, height, stride);
    const LetterboxPlacement place = letterboxPlacement(width, height);
    // 640x360 fits without scaling, so values must match exactly: the corner 639,359 holds 998 %
    // 251 = 245. A shift by one row or column would change the value.
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 359}, {639, 359}, {300, 200}})
        EXPECT_EQ(blueAt(frame, place.x + x, place.y + y), (x + y) % 251) << x << "," << y;
}

// A pool of workers would spin between the frames, costing the process many times the work.
TEST(Letterbox, ScalesOnTheCallingThreadWithoutStartingWorkers)
{
    // Larger than the canvas, so each call really has to scale and not just copy rows.
    const std::vector<std::uint8_t> source = plain(2560, 1440, 120);
    const std::ptrdiff_t before = threadCount();
    for (int frame = 0; frame < 3; ++frame) {
        CapturedFrame canvas;
        ASSERT_TRUE(letterboxInto(canvas, source.data(), 2560, 1440, 2560 * 4));
        EXPECT_EQ(blueAt(canvas, kCanvasWidth / 2, kCanvasHeight / 2), 120);
    }
    EXPECT_EQ(threadCount(), before);
}

TEST(CaptureThrottle, KeepsOneFrameASecond)
{
    // The times are in microseconds, the last kept frame first. A last time of 0 means that none
    // was kept yet, so 123 is accepted. After that 999,999 is one too few, and exactly 1,000,000
    // is enough.
    EXPECT_TRUE(throttleAccepts(0, 123));
    EXPECT_FALSE(throttleAccepts(5'000'000, 5'999'999));
    EXPECT_TRUE(throttleAccepts(5'000'000, 6'000'000));
}
