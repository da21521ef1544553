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

namespace {

/// One row into three planes: each byte less its channel's mean, times its channel's scale, the
/// two steps apart so that they round as a table of them would. `Rgb` takes the planes in the
/// order R, G, B from pixels in the order B, G, R.
template <int Channels, bool Rgb>
void planarRow(const std::uint8_t* __restrict row, int width, const float mean[3],
               const float scale[3], float* __restrict first, float* __restrict second,
               float* __restrict third)
{
    constexpr int kFirst = Rgb ? 2 : 0, kThird = Rgb ? 0 : 2;
    const float m0 = mean[0], m1 = mean[1], m2 = mean[2];
    const float s0 = scale[0], s1 = scale[1], s2 = scale[2];
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * Channels;
        first[x] = (static_cast<float>(pixel[kFirst]) - m0) * s0;
        second[x] = (static_cast<float>(pixel[1]) - m1) * s1;
        third[x] = (static_cast<float>(pixel[kThird]) - m2) * s2;
    }
}

template <int Channels>
void planarRow(const std::uint8_t* row, int width, bool toRgb, const float mean[3],
               const float scale[3], float* first, float* second, float* third)
{
    if (toRgb)
        planarRow<Channels, true>(row, width, mean, scale, first, second, third);
    else
        planarRow<Channels, false>(row, width, mean, scale, first, second, third);
}

}

Tensor planarInput(const cv::Mat& pixels, bool toRgb, const float mean[3], const float scale[3])
{
    Tensor tensor{3, 3, pixels.rows, pixels.cols, {}};
    const std::size_t plane = static_cast<std::size_t>(pixels.rows) * pixels.cols;
    tensor.values.resize(plane * 3);
    const int channels = pixels.channels();
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        const std::size_t offset = static_cast<std::size_t>(y) * pixels.cols;
        float* first = tensor.values.data() + offset;
        if (channels == 4)
            planarRow<4>(row, pixels.cols, toRgb, mean, scale, first, first + plane,
                         first + 2 * plane);
        else
            planarRow<3>(row, pixels.cols, toRgb, mean, scale, first, first + plane,
                         first + 2 * plane);
    }
    return tensor;
}

}
