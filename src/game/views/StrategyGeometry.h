#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace lumiaro {

/// Width over height of the strategy window.
inline constexpr double kStrategyAspect = 1.75;
/// The design width of the window's content: the content scale is the window's width over it.
inline constexpr int kStrategyContentWidth = 700;

/// The window's size for `width` between the minimum and maximum sizes, with the aspect kept.
QSize strategySizeForWidth(double width, QSize minimum, QSize maximum);
/// min(available width / 700, available height / 400, width / 1920, height / 1080).
double strategyScreenScale(const QRect& screen, const QRect& available);

/// The least and the largest window on a screen of scale `screenScale`: 490 to 840 design pixels
/// wide, with the aspect kept.
struct StrategySizeLimits {
    QSize minimum;
    QSize maximum;
};
StrategySizeLimits strategySizeLimits(double screenScale);
/// The window's size on a screen of scale `screenScale` for the user's size in design pixels, or
/// for the default 700 when a part of `preferredDp` is negative.
QSize strategyTargetSize(double screenScale, QSize preferredDp, const StrategySizeLimits& limits);
/// The size in design pixels that is stored for a width in design pixels: 490..840, with the
/// aspect kept.
QSize strategyDesignSize(int widthDp);
/// The size in design pixels of a window `widthPx` wide on a screen of scale `screenScale`.
QSize strategyDesignSizeOf(int widthPx, double screenScale);

/// The top-left of the window nearest to `wanted` that keeps its frame inside `available`. The
/// frame (`frame`, global) may be larger than the window at `position`; a frame larger than the
/// area is aligned with its left or top edge.
QPoint strategyKeptOnScreen(QPoint wanted, const QRect& frame, QPoint position,
                            const QRect& available);
/// Where the window opens the first time: at the stored position; else above `anchor` (the float
/// ball), left-aligned, `gap` pixels apart; else with its bottom-right corner 16 pixels inside
/// the screen's `available` area; else where it is.
QPoint strategyFirstPosition(const std::optional<QPoint>& saved, const QRect& anchor, int gap,
                             const std::optional<QRect>& available, QSize size, QPoint current);

/// The corners that resize the strategy window; its edges do not.
enum class StrategyCorner { None, TopLeft, TopRight, BottomLeft, BottomRight };
/// The corner under `point` (window coordinates) with resize strips `border` pixels wide.
StrategyCorner strategyCornerAt(QPoint point, QSize size, int border);
/// The window's rectangle while `corner` is dragged: the proposed client size projected onto the
/// 1.75 line, between the minimum and maximum sizes, with the opposite corner where it was at
/// the start.
QRect strategySizingRect(const QRect& start, StrategyCorner corner, QSize proposed, QSize minimum,
                         QSize maximum);
/// The window's rectangle (logical pixels) after `corner` of the window at `start` was dragged
/// by `delta`: sized in the screen's own pixels (`ratio` to the logical ones), so that the shape
/// holds without rounding drift.
QRect strategyCornerDragRect(const QRect& start, StrategyCorner corner, QPoint delta, double ratio,
                             QSize minimum, QSize maximum);
/// Whether the float popups, given bottom first with the strategy windows among them, must be
/// lifted again: the lowest popup lies below a strategy window.
bool strategyCoversPopups(const std::vector<bool>& isPopupBottomFirst);

}
