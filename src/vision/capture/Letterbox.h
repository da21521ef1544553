#pragma once

#include "vision/capture/CapturedFrame.h"

#include <cstdint>
#include <string>

namespace wgc {

/// Where a source of `width` × `height` lands on the canvas: never enlarged, shrunk to fit with
/// its aspect ratio kept, centred.
struct LetterboxPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
LetterboxPlacement letterboxPlacement(int width, int height);

/// Fills `frame`'s canvas with the source: `stride` bytes from one row of BGRA pixels to the
/// next. The borders are zero bytes. False when the source could not be scaled; `error`, when
/// given, says why.
bool letterboxInto(CapturedFrame& frame, const std::uint8_t* pixels, int width, int height,
                   int stride, std::string* error = nullptr);

/// True when a frame taken at `timeUs` is at least a second after the last one accepted; 0
/// stands for none accepted yet.
bool throttleAccepts(std::int64_t lastAcceptedUs, std::int64_t timeUs);

}
