#pragma once

#include "ui/controls/SlidingSwitch.h"

/// The switch of the settings pages, 48 × 24 until it is scaled.
class ToggleSwitch : public SlidingSwitch {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    /// A scale that is not positive is ignored.
    void setScale(double scale);
};
