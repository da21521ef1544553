#include "sightkit/engines/ImageBuffer.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace grsdk {
namespace {

void exchangeContents(ImageBuffer& a, ImageBuffer& b) noexcept
{
    std::swap(a.data, b.data);
    std::swap(a.width, b.width);
    std::swap(a.height, b.height);
    std::swap(a.channels, b.channels);
    std::swap(a.stride, b.stride);
    std::swap(a.storage, b.storage);
}

std::pair<int, int> orderedInside(int from, int to, int extent)
{
    return std::minmax({std::clamp(from, 0, extent - 1), std::clamp(to, 0, extent - 1)});
}

}

ImageBuffer::ImageBuffer(const std::uint8_t* pixels, int columns, int rows, int channelCount,
                         int rowStride)
    : data(pixels)
    , width(columns)
    , height(rows)
    , channels(channelCount)
    , stride(rowStride)
{
}

ImageBuffer::ImageBuffer(std::vector<std::uint8_t> pixels, int columns, int rows, int channelCount)
    : ImageBuffer(pixels.data(), columns, rows, channelCount, columns * channelCount)
{
    storage = std::move(pixels);
}

ImageBuffer::ImageBuffer(const ImageBuffer& other)
    : ImageBuffer(other.data, other.width, other.height, other.channels, other.stride)
{
    storage = other.storage;
    if (!storage.empty())
        data = storage.data();
}

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept
{
    exchangeContents(*this, other);
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer other) noexcept
{
    exchangeContents(*this, other);
    return *this;
}

ImageBuffer cropImageBuffer(const ImageBuffer& source, int x1, int y1, int x2, int y2)
{
    if (!source.isValid())
        return {};
    const auto [left, right] = orderedInside(x1, x2, source.width);
    const auto [top, bottom] = orderedInside(y1, y2, source.height);
    if (left == right || top == bottom)
        return {};
    const std::uint8_t* corner = source.data + std::ptrdiff_t{top} * source.bytesPerRow()
                                 + std::ptrdiff_t{left} * source.channels;
    return {corner, right - left, bottom - top, source.channels, source.bytesPerRow()};
}

}
