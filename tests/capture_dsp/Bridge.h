#pragma once

#include "capture_dsp/capture_dsp.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace capture_dsp_test {

constexpr int kRate = 16000;
constexpr int kFrame = kRate / 100;

struct BridgeDeleter {
    void operator()(ApmBridge* handle) const { ApmBridge_Destroy(handle); }
};
using Bridge = std::unique_ptr<ApmBridge, BridgeDeleter>;

inline Bridge makeBridge(const ApmBridgeConfig& config)
{
    return Bridge(ApmBridge_Create(&config));
}

/// A frame of int16 samples that no stage would produce by itself: a ramp over the full range.
inline std::vector<int16_t> rampFrame(std::size_t samples, int step = 97)
{
    std::vector<int16_t> frame(samples);
    for (std::size_t i = 0; i < samples; ++i)
        frame[i] = static_cast<int16_t>(int(i) * step % 20000 - 10000);
    return frame;
}

}
