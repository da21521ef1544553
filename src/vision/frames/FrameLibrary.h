#pragma once

#include "vision/frames/vision_frames.h"

#include <string>

namespace lumiaro::vision {

/// The frame library, loaded from the program's folder with the first frame that needs it rather
/// than with the program. Its functions are resolved once; it stays loaded with the process.
class FrameLibrary {
public:
    /// Null when the library cannot be loaded or lacks one of the functions; the first call says
    /// why in the log, and `failure` tells each later one.
    static const FrameLibrary* get();
    /// Why `get` found no library; empty once it has one.
    static const std::string& failure();

    decltype(&vision_frames_resize) resize = nullptr;
    decltype(&vision_frames_use_wide_vectors) useWideVectors = nullptr;
    decltype(&vision_frames_bgra_to_i420) bgraToI420 = nullptr;
    decltype(&vision_frames_bgra_to_i420_scaled) bgraToI420Scaled = nullptr;
    decltype(&vision_frames_create_h264_encoder) createH264Encoder = nullptr;
    decltype(&vision_frames_destroy_h264_encoder) destroyH264Encoder = nullptr;
};

}
