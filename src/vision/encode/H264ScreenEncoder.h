#pragma once

#include "vision/encode/PendingVideoFrame.h"

#include <cstdint>
#include <vector>

class ISVCEncoder;

namespace wgc {
struct CapturedFrame;
}

namespace lumiaro::video {

/// Captured canvases as H.264 access units: baseline, screen content, a fixed quantiser. One
/// encoder serves one clip. Not thread-safe.
class H264ScreenEncoder {
public:
    H264ScreenEncoder() = default;
    ~H264ScreenEncoder();
    H264ScreenEncoder(const H264ScreenEncoder&) = delete;
    H264ScreenEncoder& operator=(const H264ScreenEncoder&) = delete;

    /// Closes an encoder that runs first.
    bool init(const VideoSettings& settings);
    /// Sets `out`'s `h264`, `wallTimeMs` and `keyFrame`; `index` counts from 0 in the clip.
    bool encodeFrame(const wgc::CapturedFrame& frame, PendingVideoFrame& out, std::int64_t index);
    void close();

    /// Fills the encoder's input picture, stretched to the target size.
    bool convertBgraToI420(const std::uint8_t* data, int width, int height);
    const std::vector<std::uint8_t>& i420() const { return m_i420; }

private:
    ISVCEncoder* m_encoder = nullptr;
    int m_width = 1280;
    int m_height = 720;
    int m_fps = 1;
    std::vector<std::uint8_t> m_i420;
};

}
