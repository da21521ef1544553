#pragma once

#include "ui/controls/SlidingSwitch.h"

/// The larger switch of the floating ball, pet and skin cards. It starts at its window's scale.
class FloatBallVisibilityToggle : public SlidingSwitch {
    Q_OBJECT
public:
    explicit FloatBallVisibilityToggle(QWidget* parent = nullptr);

    void setScale(double scale);
    void setColors(const QColor& onTrack, const QColor& offOutline, const QColor& knob);
};
