#include "vision/frames/FrameLibrary.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

using lumiaro::vision::FrameLibrary;

// The frame library shrinks by area on its own path where OpenCV's is slow; the pictures must be
// OpenCV's to the byte. Noise reaches every value and every rounding; the sizes are the canvas's,
// the clip's planes, odd ones and ones that leave OpenCV's path. Each runs on the baseline vector
// units and, where the processor has them, on the wider ones.
TEST(FrameScaling, ShrinksByAreaToTheSameBytesAsOpenCv)
{
    const FrameLibrary* library = FrameLibrary::get();
    ASSERT_NE(library, nullptr) << FrameLibrary::failure();
    const struct {
        int width, height, toWidth, toHeight, channels;
    } cases[] = {
        {2560, 1440, 1920, 1080, 4}, // a 1440p window into the canvas
        {3000, 1700, 1906, 1080, 4}, // an odd window, letterboxed
        {1921, 1081, 1919, 1080, 4}, // barely shrunk
        {1920, 1080, 1280, 720, 1}, // the clip's luma
        {960, 540, 640, 360, 1}, // and its chroma
        {1281, 721, 1280, 720, 1}, // odd by one
        {3840, 1000, 1920, 720, 1}, // a whole factor across only
        {1000, 999, 1000, 333, 4}, // kept across
        {3840, 2160, 1920, 1080, 4}, // whole factors: OpenCV's own path
        {700, 500, 1400, 400, 1}, // enlarged across: OpenCV's own path
        {640, 480, 500, 300, 3}, // three channels: OpenCV's own path
    };
    std::mt19937 random(7);
    const auto shrinkAll = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " to " << c.toWidth
                                            << "x" << c.toHeight << " of " << c.channels);
            // A row pitch wider than the row, as a mapped texture has.
            const std::size_t stride = std::size_t(c.width) * std::size_t(c.channels) + 64;
            std::vector<std::uint8_t> pixels(stride * std::size_t(c.height));
            for (auto& byte : pixels)
                byte = std::uint8_t(random());
            const cv::Mat view(c.height, c.width, CV_8UC(c.channels), pixels.data(), stride);
            const auto expectSameBytes = [&] {
                cv::Mat expected;
                cv::resize(view, expected, cv::Size(c.toWidth, c.toHeight), 0, 0, cv::INTER_AREA);
                cv::Mat got(c.toHeight, c.toWidth, CV_8UC(c.channels), cv::Scalar::all(17));
                char error[256] = {};
                ASSERT_EQ(library->resize(pixels.data(), c.width, c.height, stride, got.data,
                                          c.toWidth, c.toHeight, got.step, c.channels,
                                          VISION_FRAMES_AREA, error, sizeof error),
                          VISION_FRAMES_OK)
                    << error;
                EXPECT_EQ(cv::norm(expected, got, cv::NORM_INF), 0.0);
            };
            expectSameBytes();
            // Flat areas and the extremes of the range too.
            pixels.assign(pixels.size(), 255);
            std::fill(pixels.begin(), pixels.begin() + std::ptrdiff_t(pixels.size() / 3), 0);
            expectSameBytes();
        }
    };
    ASSERT_EQ(library->useWideVectors(0), 0);
    {
        SCOPED_TRACE("baseline vector units");
        shrinkAll();
    }
    const bool wide = library->useWideVectors(1) == 1;
    SCOPED_TRACE(wide ? "wide vector units" : "baseline vector units, the only ones here");
    shrinkAll();
}
