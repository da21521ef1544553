#pragma once

#include <QRect>

#include <optional>

class VyrPopupBall;

namespace lumiaro {

/// Where a newly built ball goes: it takes the screen's scale, and its panel and visible avatar
/// together sit 120 px (at that scale) in from the left edge of the screen's area and above its
/// bottom edge. GUI thread.
class FloatBallPlacement {
public:
    static constexpr int kMargin = 120;

    /// At the program's scale, on the primary screen.
    static void placeNew(VyrPopupBall& ball);
    /// At `scale` (kept as it is unless positive), within `available`; without an area the ball
    /// stays where it is.
    static void placeNew(VyrPopupBall& ball, double scale, std::optional<QRect> available);
};

}
