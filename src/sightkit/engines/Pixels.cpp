#include "sightkit/engines/Pixels.h"

namespace grsdk {

cv::Mat wrapPixels(const ImageBuffer& image)
{
    if (!image.isValid())
        return {};
    const int type = image.channels == 4 ? CV_8UC4 : CV_8UC3;
    return cv::Mat(image.height, image.width, type, const_cast<std::uint8_t*>(image.data),
                   static_cast<std::size_t>(image.bytesPerRow()));
}

Tensor planarInput(const cv::Mat& pixels, bool toRgb, const float mean[3], const float scale[3])
{
    Tensor tensor{3, 3, pixels.rows, pixels.cols, {}};
    const std::size_t plane = static_cast<std::size_t>(pixels.rows) * pixels.cols;
    tensor.values.resize(plane * 3);
    const int channels = pixels.channels();
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        for (int x = 0; x < pixels.cols; ++x) {
            const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * channels;
            for (int c = 0; c < 3; ++c) {
                const int source = toRgb ? 2 - c : c;
                tensor.values[c * plane + static_cast<std::size_t>(y) * pixels.cols + x] =
                    (static_cast<float>(pixel[source]) - mean[c]) * scale[c];
            }
        }
    }
    return tensor;
}

}
