#pragma once

#include <cstddef>
#include <cstdint>

namespace vision_frames {

/// Shrinks an image of 8-bit `channels` (1 to 4) into the target's whole size, each target pixel
/// the mean of the source area it covers, partly covered pixels weighted by their share. Both
/// sides must shrink or stay; false otherwise, with nothing written.
bool areaResize(const std::uint8_t* source, int width, int height, std::size_t stride,
                std::uint8_t* target, int targetWidth, int targetHeight, std::size_t targetStride,
                int channels);

}
