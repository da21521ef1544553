#include "vision/capture/Letterbox.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wgc {

namespace {

constexpr std::int64_t kThrottleUs = 1'000'000;

}

LetterboxPlacement letterboxPlacement(int width, int height)
{
    const double scale =
        std::min({1.0, double(kCanvasWidth) / width, double(kCanvasHeight) / height});
    const int targetWidth = std::clamp(int(std::lround(scale * width)), 1, kCanvasWidth);
    const int targetHeight = std::clamp(int(std::lround(scale * height)), 1, kCanvasHeight);
    return {(kCanvasWidth - targetWidth) / 2, (kCanvasHeight - targetHeight) / 2, targetWidth,
            targetHeight};
}

void letterboxInto(CapturedFrame& frame, const std::uint8_t* pixels, int width, int height,
                   int stride)
{
    frame.width = kCanvasWidth;
    frame.height = kCanvasHeight;
    frame.bgra.resize(kCanvasBytes);
    const LetterboxPlacement place = letterboxPlacement(width, height);
    cv::Mat canvas(kCanvasHeight, kCanvasWidth, CV_8UC4, frame.bgra.data());
    if (place.width != kCanvasWidth || place.height != kCanvasHeight)
        std::memset(frame.bgra.data(), 0, frame.bgra.size());
    cv::Mat target = canvas(cv::Rect(place.x, place.y, place.width, place.height));
    const cv::Mat source(height, width, CV_8UC4, const_cast<std::uint8_t*>(pixels), size_t(stride));
    if (place.width == width && place.height == height)
        source.copyTo(target);
    else
        cv::resize(source, target, target.size(), 0, 0, cv::INTER_AREA);
}

bool throttleAccepts(std::int64_t lastAcceptedUs, std::int64_t timeUs)
{
    return lastAcceptedUs == 0 || timeUs - lastAcceptedUs >= kThrottleUs;
}

}
