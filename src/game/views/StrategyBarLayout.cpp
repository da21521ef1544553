/*
 * Computes the pixel lengths of both bars from a content scale, and decides which bars are visible
 * from the window's state. Both are plain calculations that touch no widget, so the same input
 * gives the same result.
 */
#include "game/views/StrategyBarLayout.h"

#include "game/views/StrategyGeometry.h"
#include "ui/style/DesignScale.h"

#include <algorithm>

namespace lumiaro {
namespace {

/// The bars' geometry at a content scale of 1.
constexpr double kButton = 25;
constexpr double kActionWidth = 76;
constexpr double kActionHeight = 35;
constexpr double kActionSpacing = 10;
constexpr double kActionInset = 10;
constexpr double kActionRadius = 42;
constexpr double kBottomHeight = 50;
constexpr double kSide = 10;
constexpr double kSpacerBefore = 12;
constexpr double kSpacerAfter = 11;
constexpr double kSeparatorHeight = 20;
constexpr double kSwitchMargin = 2;
constexpr double kSwitchSpacing = 4;
constexpr double kSwitchMinHeight = 24;
constexpr double kCheck = 16;
constexpr double kLabelFont = 15;
constexpr double kLabelPadding = 1.5;
constexpr double kTextFont = 16;

int R(double value)
{
    return DesignScale::roundAway(value);
}

// For lengths that must not vanish: a tiny scale would otherwise round them to 0.
int atLeastOne(double value)
{
    return std::max(1, R(value));
}

}

StrategyBarLayout StrategyBarLayout::at(double x)
{
    StrategyBarLayout bars;
    bars.button = atLeastOne(kButton * x);
    bars.action = {atLeastOne(kActionWidth * x), atLeastOne(kActionHeight * x)};
    bars.actionSpacing = std::max(0, R(kActionSpacing * x));
    // What the two buttons and their gap leave of the bar, never negative. At scale 0.5 the button
    // is 13 (12.5 rounded up), the bar 38 by 18 and the gap 5, so 7 is free across and 5 down.
    const int freeWidth = std::max(0, bars.action.width() - 2 * bars.button - bars.actionSpacing);
    const int freeHeight = std::max(0, bars.action.height() - bars.button);
    // The odd pixel goes right and below: 7 splits into 3 and 4, 5 into 2 and 3. The margins thus
    // add up to exactly the free room.
    bars.actionMargins = {freeWidth / 2, freeHeight / 2, freeWidth - freeWidth / 2,
                          freeHeight - freeHeight / 2};
    bars.actionRadius = kActionRadius * x;
    bars.bottomHeight = atLeastOne(kBottomHeight * x);
    bars.bottomSide = R(kSide * x);
    bars.spacerBefore = R(kSpacerBefore * x);
    bars.spacerAfter = R(kSpacerAfter * x);
    bars.separator = {atLeastOne(x), atLeastOne(kSeparatorHeight * x)};
    bars.switchMargin = R(kSwitchMargin * x);
    bars.switchSpacing = R(kSwitchSpacing * x);
    bars.switchMinHeight = atLeastOne(kSwitchMinHeight * x);
    bars.check = atLeastOne(kCheck * x);
    bars.labelFont = atLeastOne(kLabelFont * x);
    bars.labelPadding = atLeastOne(kLabelPadding * x);
    bars.textFont = atLeastOne(kTextFont * x);
    return bars;
}

int StrategyBarLayout::actionInset(int width)
{
    // Proportional to the width: 10 for a window kStrategyContentWidth wide, 5 for one half as
    // wide.
    const int inset = R(width * kActionInset / kStrategyContentWidth);
    return inset < 1 ? 0 : inset;
}

StrategyBarsShown StrategyBarsShown::of(const Window& window)
{
    if (!window.shown || window.sizing)
        return {};
    // Loading counts in opposite ways: it brings the bottom bar up over a video without the
    // pointer, but keeps it away over an image even with the pointer there.
    const bool bottom = (window.video && (window.hovered || window.loading))
                        || (window.image && window.hovered && !window.loading);
    return {bottom, window.hovered || window.loading};
}

}
