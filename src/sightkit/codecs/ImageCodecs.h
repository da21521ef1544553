#pragma once

#include <cstddef>
#include <cstdint>

/// The interface of the codec plug-in. The codecs bring well over a hundred libraries with them,
/// which a host that only passes frames should never have to load.
extern "C" {

/// Gives the decoder room for packed BGR pixels of that size.
using SightkitPixelAllocator = std::uint8_t*(int width, int height, void* user);

/// False when the bytes are not an image.
[[gnu::visibility("default")]] bool sightkit_decode_image(const std::uint8_t* encoded,
                                                          std::size_t size,
                                                          SightkitPixelAllocator* allocate,
                                                          void* user) noexcept;
}
