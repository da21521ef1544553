#pragma once

#include <cstdint>
#include <vector>

namespace grsdk {

/// BGR or BGRA pixels: a view of memory that outlives it, or the owner of its own. Copying a view
/// copies no pixels; copying an owner does. A buffer that was moved from is empty.
struct ImageBuffer {
    ImageBuffer() = default;
    /// A view. A stride of 0 or less means packed rows.
    ImageBuffer(const std::uint8_t* pixels, int columns, int rows, int channelCount,
                int rowStride = 0);
    /// An owner of packed rows.
    ImageBuffer(std::vector<std::uint8_t> pixels, int columns, int rows, int channelCount);
    ImageBuffer(const ImageBuffer& other);
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer other) noexcept;
    ~ImageBuffer() = default;

    /// Every consumer takes an invalid buffer as "no image".
    bool isValid() const { return data && width > 0 && height > 0 && channels > 2; }
    int bytesPerRow() const { return stride > 0 ? stride : width * channels; }

    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int channels = 4;
    int stride = 0;
    /// Empty for a view.
    std::vector<std::uint8_t> storage;
};

/// A view of a box, whose corners may come in any order; invalid when nothing is left of it.
///
/// The right and bottom edges are exclusive and yet clamped to the last pixel, so no crop has the
/// source's last column or row. Galleries were built from such crops.
ImageBuffer cropImageBuffer(const ImageBuffer& source, int x1, int y1, int x2, int y2);

}
