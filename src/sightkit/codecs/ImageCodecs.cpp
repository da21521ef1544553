#include "sightkit/codecs/ImageCodecs.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <utility>

bool sightkit_decode_image(const std::uint8_t* encoded, std::size_t size,
                           SightkitPixelAllocator* allocate, void* user) noexcept
{
    if (size == 0 || !std::in_range<int>(size))
        return false;
    try {
        const cv::Mat image = cv::imdecode({encoded, static_cast<int>(size)}, cv::IMREAD_COLOR);
        if (image.empty() || image.type() != CV_8UC3)
            return false;
        cv::Mat pixels(image.size(), CV_8UC3, allocate(image.cols, image.rows, user));
        image.copyTo(pixels);
        return true;
    } catch (...) {
        return false;
    }
}
