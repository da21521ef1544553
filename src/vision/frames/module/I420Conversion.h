#pragma once

#include <cstddef>
#include <cstdint>

namespace vision_frames {

/// Converts packed BGRA of even width and height into planar I420, giving the same bytes as
/// OpenCV's `cvtColor` with `COLOR_BGRA2YUV_I420`: BT.601 studio range in 20-bit fixed point,
/// each chroma sample taken from the top left pixel of its two by two. The sums are whole
/// numbers that never overflow, so their order is free. False, with nothing written, for an odd
/// or empty size, which the caller leaves to OpenCV.
bool bgraToI420(const std::uint8_t* source, int width, int height, std::size_t stride,
                std::uint8_t* target);

/// The same conversion with each plane shrunk by area to `targetWidth` × `targetHeight` as it
/// goes, two rows at a time: the bytes of `bgraToI420` at the source's size followed by
/// `shrinkByArea` of each plane, without the picture at the source's size ever being whole in
/// memory. False, with nothing written, for odd sizes and wherever `RowShrink` does not take
/// the planes' sizes, which the caller does in two steps.
bool bgraToI420Shrunk(const std::uint8_t* source, int width, int height, std::size_t stride,
                      std::uint8_t* target, int targetWidth, int targetHeight);

}
