#include "pet/views/FramePacing.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace lumiaro {

namespace {

/// Drawn once a second of the models' clock: the idle motion's slow sway steps by a few pixels
/// from one frame to the next.
constexpr float kSparseIdleMotionFrameSeconds = 1.0f;
/// At 45 ticks a second a frame of the idle motion comes at most every tenth of a second; a blink
/// of 0.3 s shows in three frames.
constexpr float kIdleMotionFrameSeconds = 0.1f;

}

bool FramePacing::isSoftwareRasteriser(std::string_view renderer)
{
    // Mesa's rasterisers, and those Windows falls back to without a graphics driver.
    static constexpr std::string_view kSoftware[] = {
        "llvmpipe",    "softpipe",
        "swrast",      "software rasterizer",
        "gdi generic", "basic render driver",
        "swiftshader",
    };
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kSoftware), std::end(kSoftware), [&](std::string_view name) {
        return lower.find(name) != std::string::npos;
    });
}

int FramePacing::intervalMs(State state) const
{
    if (state == State::Active)
        return kActiveIntervalMs;
    return m_software && state == State::IdleMotionOnly ? kSoftwareIdleMotionIntervalMs
                                                        : kIdleIntervalMs;
}

bool FramePacing::readsBackWithinTick(State state) const
{
    return intervalMs(state) > kIdleIntervalMs;
}

float FramePacing::idleMotionFrameSeconds() const
{
    return m_software ? kSparseIdleMotionFrameSeconds : kIdleMotionFrameSeconds;
}

bool FramePacing::drawsFaceChanges(State state) const
{
    return m_software && state != State::Active;
}

}
