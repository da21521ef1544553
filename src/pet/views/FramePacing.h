#pragma once

#include <string_view>

namespace lumiaro {

/// How often the pet's timer ticks and how often the idle motion is drawn. A rasteriser on the
/// CPU spends milliseconds of it on every frame, so there the idle motion playing alone is drawn
/// about once a second at a slow tick, a blink or a change of the mouth as soon as a tick sees it;
/// a graphics card keeps the full pacing.
class FramePacing {
public:
    enum class State {
        /// Within two seconds of a press, a load, a show.
        Active,
        /// No activity, but the face turns or the hair still swings from a turn.
        Idle,
        /// Nothing plays but the idle motion.
        IdleMotionOnly,
    };

    static constexpr int kActiveIntervalMs = 1000 / 60;
    static constexpr int kIdleIntervalMs = 1000 / 45;
    /// The tick of the idle motion alone on a software rasteriser: a blink of 0.3 s is seen by
    /// two or three ticks, at least one of them with the eyes at most a quarter open, and eight
    /// ticks a second cost a sixth of what 45 do.
    static constexpr int kSoftwareIdleMotionIntervalMs = 125;
    /// On a software rasteriser an idle tick also draws when an eye opened or closed by this much
    /// of its range since the frame on show, or the mouth by `kMouthStep`. A blink of the idle
    /// motions (0.3 s) then shows in two frames at that tick, whatever its phase: the eyes at most
    /// a quarter open, then at least three quarters; a lid's flutter draws nothing.
    static constexpr float kEyeStep = 0.75f;
    /// Speech moves the mouth in smaller steps than a blink the eyes; each quarter of its range
    /// is drawn.
    static constexpr float kMouthStep = 0.25f;

    /// Whether the GL renderer named `renderer` rasterises on the CPU.
    static bool isSoftwareRasteriser(std::string_view renderer);

    explicit FramePacing(bool softwareRasteriser = false)
        : m_software(softwareRasteriser)
    {
    }
    bool softwareRasteriser() const { return m_software; }

    int intervalMs(State state) const;
    /// The least time of the models' clock between two frames of the idle motion playing alone.
    float idleMotionFrameSeconds() const;
    /// Whether a frame drawn in `state` is read back within its tick, rather than taken in at the
    /// next: a slow tick would show it a tick late.
    bool readsBackWithinTick(State state) const;
    /// Whether an idle tick in `state` draws a change of the eyes or the mouth however soon after
    /// the frame on show, however little the meshes moved.
    bool drawsFaceChanges(State state) const;

private:
    bool m_software;
};

}
