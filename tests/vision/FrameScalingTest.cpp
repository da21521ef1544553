#include "vision/frames/FrameLibrary.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

using lumiaro::vision::FrameLibrary;

namespace {

/// Runs the cases on the baseline vector units and then, where the processor has them, on the
/// wider ones.
template <typename Cases>
void onEachVectorWidth(const FrameLibrary& library, const Cases& cases)
{
    ASSERT_EQ(library.useWideVectors(0), 0);
    {
        SCOPED_TRACE("baseline vector units");
        cases();
    }
    const bool wide = library.useWideVectors(1) == 1;
    SCOPED_TRACE(wide ? "wide vector units" : "baseline vector units, the only ones here");
    cases();
}

}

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
    onEachVectorWidth(*library, shrinkAll);
}

// The clip's colour conversion is the library's own too, and must give OpenCV's bytes: every
// colour as the top left pixel of a chroma block (which alone sets its chroma) and so as a luma
// sample, then noise at the canvas's size and at sizes that end between the wide steps.
TEST(FrameScaling, ConvertsToI420ToTheSameBytesAsOpenCv)
{
    const FrameLibrary* library = FrameLibrary::get();
    ASSERT_NE(library, nullptr) << FrameLibrary::failure();
    const auto expectSameBytes = [&](const std::vector<std::uint8_t>& pixels, int width, int height,
                                     std::size_t stride) {
        const cv::Mat view(height, width, CV_8UC4, const_cast<std::uint8_t*>(pixels.data()),
                           stride);
        cv::Mat expected;
        cv::cvtColor(view, expected, cv::COLOR_BGRA2YUV_I420);
        std::vector<std::uint8_t> got(std::size_t(width) * std::size_t(height) * 3 / 2, 17);
        char error[256] = {};
        ASSERT_EQ(library->bgraToI420(pixels.data(), width, height, stride, got.data(), error,
                                      sizeof error),
                  VISION_FRAMES_OK)
            << error;
        ASSERT_TRUE(expected.isContinuous());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.data)) << width << "x" << height;
    };
    const auto convertAll = [&] {
        // Blocks of two by two of one colour, 2048 × 2048 colours at a time.
        constexpr int kBlocks = 2048, kSide = 2 * kBlocks;
        std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4);
        for (std::uint32_t part = 0; part < 4; ++part) {
            SCOPED_TRACE(testing::Message() << "colours of part " << part);
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const std::uint32_t colour =
                        (part << 22) | (std::uint32_t(y / 2) << 11) | std::uint32_t(x / 2);
                    std::uint8_t* pixel = pixels.data() + (std::size_t(y) * kSide + x) * 4;
                    pixel[0] = std::uint8_t(colour);
                    pixel[1] = std::uint8_t(colour >> 8);
                    pixel[2] = std::uint8_t(colour >> 16);
                    pixel[3] = std::uint8_t(x * 7 + y); // ignored
                }
            expectSameBytes(pixels, kSide, kSide, std::size_t(kSide) * 4);
        }
        std::mt19937 random(11);
        for (const auto& [width, height] :
             {std::pair{1920, 1080}, {34, 6}, {62, 2}, {2, 2}, {1282, 722}}) {
            SCOPED_TRACE(testing::Message() << "noise at " << width << "x" << height);
            // A row pitch wider than the row, as a mapped texture has.
            const std::size_t stride = std::size_t(width) * 4 + 64;
            std::vector<std::uint8_t> pixels(stride * std::size_t(height));
            for (auto& byte : pixels)
                byte = std::uint8_t(random());
            expectSameBytes(pixels, width, height, stride);
        }
    };
    onEachVectorWidth(*library, convertAll);
}

// The clip's conversion at its target size is done a few rows at a time where it shrinks by
// area; it must give the bytes of the whole picture converted and then each plane scaled, as
// OpenCV does them. The sizes are the canvas's into the clip's, one with whole factors and one
// enlarged (both in two steps), odd shrinks, a side kept, and a picture of a few rows.
TEST(FrameScaling, ConvertsToI420AtTheTargetSizeToTheBytesOfTheTwoSteps)
{
    const FrameLibrary* library = FrameLibrary::get();
    ASSERT_NE(library, nullptr) << FrameLibrary::failure();
    const struct {
        int width, height, toWidth, toHeight, interpolation;
    } cases[] = {
        {1920, 1080, 1280, 720, VISION_FRAMES_AREA}, {1920, 1080, 640, 360, VISION_FRAMES_AREA},
        {1920, 1080, 1366, 768, VISION_FRAMES_AREA}, {1282, 722, 1280, 720, VISION_FRAMES_AREA},
        {1000, 998, 1000, 332, VISION_FRAMES_AREA},  {34, 6, 20, 4, VISION_FRAMES_AREA},
        {640, 360, 1280, 720, VISION_FRAMES_LINEAR},
    };
    std::mt19937 random(13);
    const auto convertAll = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.width << "x" << c.height << " to " << c.toWidth << "x" << c.toHeight);
            const std::size_t stride = std::size_t(c.width) * 4 + 64;
            std::vector<std::uint8_t> pixels(stride * std::size_t(c.height));
            for (auto& byte : pixels)
                byte = std::uint8_t(random());
            const cv::Mat view(c.height, c.width, CV_8UC4, pixels.data(), stride);
            cv::Mat whole;
            cv::cvtColor(view, whole, cv::COLOR_BGRA2YUV_I420);
            std::vector<std::uint8_t> expected;
            const struct {
                int offset, width, height, toWidth, toHeight;
            } planes[] = {
                {0, c.width, c.height, c.toWidth, c.toHeight},
                {c.width * c.height, c.width / 2, c.height / 2, c.toWidth / 2, c.toHeight / 2},
                {c.width * c.height * 5 / 4, c.width / 2, c.height / 2, c.toWidth / 2,
                 c.toHeight / 2},
            };
            for (const auto& plane : planes) {
                const cv::Mat from(plane.height, plane.width, CV_8UC1, whole.data + plane.offset);
                cv::Mat to;
                cv::resize(from, to, cv::Size(plane.toWidth, plane.toHeight), 0, 0,
                           c.interpolation == VISION_FRAMES_AREA ? cv::INTER_AREA
                                                                 : cv::INTER_LINEAR);
                expected.insert(expected.end(), to.data, to.data + to.total());
            }
            // Twice in a row: the second reuses what the first left for its size.
            for (int run = 0; run < 2; ++run) {
                std::vector<std::uint8_t> got(expected.size(), 17);
                char error[256] = {};
                ASSERT_EQ(library->bgraToI420Scaled(pixels.data(), c.width, c.height, stride,
                                                    got.data(), c.toWidth, c.toHeight,
                                                    c.interpolation, error, sizeof error),
                          VISION_FRAMES_OK)
                    << error;
                EXPECT_EQ(got, expected) << "run " << run;
            }
        }
        char error[256] = {};
        std::vector<std::uint8_t> target(1280 * 720 * 3 / 2);
        const std::vector<std::uint8_t> odd(1281 * 721 * 4);
        EXPECT_EQ(library->bgraToI420Scaled(odd.data(), 1281, 721, 1281 * 4, target.data(), 1280,
                                            720, VISION_FRAMES_AREA, error, sizeof error),
                  VISION_FRAMES_FAILED);
        EXPECT_STRNE(error, "");
    };
    onEachVectorWidth(*library, convertAll);
}
