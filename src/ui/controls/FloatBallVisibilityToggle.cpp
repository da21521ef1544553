#include "ui/controls/FloatBallVisibilityToggle.h"

#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"

namespace {

constexpr QSize kTrack{60, 28};
constexpr int kKnob = 20;
constexpr int kMargin = 4;

}

FloatBallVisibilityToggle::FloatBallVisibilityToggle(QWidget* parent)
    : SlidingSwitch(parent)
{
    SlidingSwitch::setColors({.offKnob = Palette::kWhite});
    setScale(DesignScale::scale(this));
}

void FloatBallVisibilityToggle::setScale(double scale)
{
    const DesignScale::Scaler px(scale);
    const double margin = px(kMargin);
    setMetrics({.track = px(kTrack),
                .knob = px(kKnob),
                .offX = margin,
                .onX = px(kTrack.width()) - margin - px(kKnob)});
}

void FloatBallVisibilityToggle::setColors(const QColor& onTrack, const QColor& offOutline,
                                          const QColor& knob)
{
    SlidingSwitch::setColors({onTrack, offOutline, knob, knob});
}
