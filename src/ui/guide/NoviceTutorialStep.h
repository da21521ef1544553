#pragma once

#include <QPixmap>
#include <QRect>

/// One stop of the tutorial mask: the control to light up and the picture that explains it.
/// Rectangles are in the coordinates of the top-level window; lengths are design pixels.
struct NoviceTutorialStep {
    QRect target;
    QPixmap picture;
    /// Null places the picture above the target, or below it when there is no room above.
    QRect pictureRect;
    /// 0 or less means 8.
    int cornerRadius = 8;
    /// Negative means 6.
    int margin = 6;
    /// Negative means the margin.
    int horizontalMargin = -1;
    int verticalMargin = -1;
    /// The hole grows in from this multiple of the target; 1 or less means 1.3.
    double startScale = 1.3;
};
