#pragma once

#include "float/ball/PanelSide.h"

#include <QList>
#include <QPoint>
#include <QRect>

/// The float ball's geometry as plain decisions, apart from its widgets.
namespace lumiaro::ballgeometry {

/// A press and release at most this far apart (x plus y) make a click; from here on, a drag.
inline constexpr int kDragDistance = 5;
/// The smallest avatar zoom.
inline constexpr double kMinZoom = 0.4;

bool isDrag(QPoint press, QPoint release);

/// `Right` while content right + gap + panel width stays inside `available` (inclusive edges),
/// and for an empty `available`; `Left` otherwise.
PanelSide panelSideFor(const QRect& content, int panelWidth, int gap, const QRect& available);

/// The window's top-left nearest to `proposed` that keeps a picture at `offset` into the window,
/// of `size`, inside `available`; a picture larger than the area is held at its swapped bounds.
QPoint clampToKeepVisible(QPoint proposed, QPoint offset, QSize size, const QRect& available);

/// The tallest screen over the avatar's design height; 1 without screens or scale.
double maxZoomFor(const QList<int>& screenHeights, double scale);

/// Where the minimized avatar sits: `left` design pixels in from the area's left edge, at two
/// thirds of its height less `raise`, but never above its top.
QPoint miniAvatarTarget(const QRect& available, int left, int raise);

/// How far `rect` is to move to come back inside `area` on each axis: in by what sticks out on
/// the left or top, else back by what sticks out on the right or bottom (inclusive edges). A
/// rect larger than the area is moved back once, so its left or top then sticks out.
QPoint shiftInside(const QRect& rect, const QRect& area);

/// The window's first top-left: the visible content `margin` from the area's left edge and
/// `margin` + 1 above its bottom edge.
QPoint initialPosition(const QRect& available, const QRect& content, int margin);

/// `zoom` held inside [kMinZoom, maxZoom]; with a maximum below the minimum, only raised.
double clampZoom(double zoom, double maxZoom);

}
