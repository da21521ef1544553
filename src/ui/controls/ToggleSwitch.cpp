/*
 * Scales a fixed set of track and knob measures and hands them to the base class, which does the
 * rest.
 */
#include "ui/controls/ToggleSwitch.h"

#include <algorithm>

namespace {

constexpr QSize kTrack{48, 24};
constexpr QSize kSmallestTrack{16, 8};
constexpr int kKnob = 16;
constexpr int kSmallestKnob = 10;
constexpr int kOffX = 4;
constexpr int kOnX = 28;

}

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : SlidingSwitch(parent)
{
    setScale(1.0);
}

void ToggleSwitch::setScale(double scale)
{
    if (scale <= 0)
        return;
    // At scale 0.5 the track is 24 × 12 and the knob rests at 2 or 14; its size would be 8, but
    // the minimum makes it 10.
    setMetrics({.track = (kTrack * scale).expandedTo(kSmallestTrack),
                .knob = std::max(qRound(kKnob * scale), kSmallestKnob),
                .offX = kOffX * scale,
                .onX = kOnX * scale});
}
