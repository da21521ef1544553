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

/// One row into three planes, through a table per channel of every byte's value.
template <int Channels>
void planarRow(const std::uint8_t* row, int width, const int source[3],
               const float (&table)[3][256], float* planes[3])
{
    for (int x = 0; x < width; ++x) {
        const std::uint8_t* pixel = row + static_cast<std::ptrdiff_t>(x) * Channels;
        planes[0][x] = table[0][pixel[source[0]]];
        planes[1][x] = table[1][pixel[source[1]]];
        planes[2][x] = table[2][pixel[source[2]]];
    }
}

}

Tensor planarInput(const cv::Mat& pixels, bool toRgb, const float mean[3], const float scale[3])
{
    Tensor tensor{3, 3, pixels.rows, pixels.cols, {}};
    const std::size_t plane = static_cast<std::size_t>(pixels.rows) * pixels.cols;
    tensor.values.resize(plane * 3);
    float table[3][256];
    for (int c = 0; c < 3; ++c)
        for (int value = 0; value < 256; ++value)
            table[c][value] = (static_cast<float>(value) - mean[c]) * scale[c];
    const int source[3] = {toRgb ? 2 : 0, 1, toRgb ? 0 : 2};
    const int channels = pixels.channels();
    for (int y = 0; y < pixels.rows; ++y) {
        const std::uint8_t* row = pixels.ptr<std::uint8_t>(y);
        const std::size_t offset = static_cast<std::size_t>(y) * pixels.cols;
        float* planes[3] = {tensor.values.data() + offset, tensor.values.data() + plane + offset,
                            tensor.values.data() + 2 * plane + offset};
        if (channels == 4)
            planarRow<4>(row, pixels.cols, source, table, planes);
        else
            planarRow<3>(row, pixels.cols, source, table, planes);
    }
    return tensor;
}

}
