#pragma once

#include "vision/pixels/vision_pixels.h"

#include <string>

namespace lumiaro::vision {

/// The pixel library, loaded from the program's folder with the first frame that needs it rather
/// than with the program. Its functions are resolved once; it stays loaded with the process.
class PixelLibrary {
public:
    /// Null when the library cannot be loaded or lacks one of the functions; the first call says
    /// why in the log, and `failure` tells each later one.
    static const PixelLibrary* get();
    /// Why `get` found no library; empty once it has one.
    static const std::string& failure();

    decltype(&vision_pixels_resize) resize = nullptr;
    decltype(&vision_pixels_bgra_to_i420) bgraToI420 = nullptr;
};

}
