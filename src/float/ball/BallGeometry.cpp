/*
 * Works out drags, zoom limits and positions for the float ball from plain numbers and rectangles,
 * with no state, so the functions can be called in any order. The screen areas are QRects, whose
 * right() and bottom() name the last pixel inside, and that is why some sums carry a + 1 or - 1.
 */
#include "float/ball/BallGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace lumiaro::ballgeometry {
namespace {

constexpr int kAvatarDesignHeight = 540;

}

bool isDrag(QPoint press, QPoint release)
{
    return std::abs(release.x() - press.x()) + std::abs(release.y() - press.y()) >= kDragDistance;
}

PanelSide panelSideFor(const QRect& content, int panelWidth, int gap, const QRect& available)
{
    if (available.left() > available.right() || available.top() > available.bottom())
        return PanelSide::Right;
    // With a panel of 340, a gap of 3 and an area ending at 1919, content ending at 1576 just fits
    // on the right; at 1577 the panel goes left, without a test for room there.
    return content.right() + panelWidth + gap <= available.right() ? PanelSide::Right
                                                                   : PanelSide::Left;
}

QPoint clampToKeepVisible(QPoint proposed, QPoint offset, QSize size, const QRect& available)
{
    const auto bounded = [](int value, int low, int high) {
        // std::clamp is undefined when low exceeds high. A picture 1200 tall at offset 0 in an
        // area from 0 to 999 gives low 0 and high -200, so the range becomes -200 to 0.
        if (low > high)
            std::swap(low, high);
        return std::clamp(value, low, high);
    };
    const int x = bounded(proposed.x(), available.left() - offset.x(),
                          available.right() - offset.x() - size.width() + 1);
    const int y = bounded(proposed.y(), available.top() - offset.y(),
                          available.bottom() - offset.y() - size.height() + 1);
    return {x, y};
}

double maxZoomFor(const QList<int>& screenHeights, double scale)
{
    // At scale 1, screens 1080 and 1440 tall give 2.0 and about 2.67, and the larger wins.
    const double design = kAvatarDesignHeight * scale;
    if (design <= 0)
        return 1.0;
    double best = 0;
    for (const int height : screenHeights)
        best = std::max(best, height / design);
    return best > 0 ? best : 1.0;
}

QPoint miniAvatarTarget(const QRect& available, int left, int raise)
{
    const int x = available.left() + left;
    // An area 1080 tall from 0 with a raise of 100 gives 720 - 100 = 620.
    const int y = std::max(available.top(), available.top() + (2 * available.height()) / 3 - raise);
    return {x, y};
}

QPoint shiftInside(const QRect& rect, const QRect& area)
{
    const auto along = [](int low, int high, int areaLow, int areaHigh) {
        if (low < areaLow)
            return areaLow - low;
        if (high > areaHigh)
            return areaHigh - high;
        return 0;
    };
    return {along(rect.left(), rect.right(), area.left(), area.right()),
            along(rect.top(), rect.bottom(), area.top(), area.bottom())};
}

QPoint initialPosition(const QRect& available, const QRect& content, int margin)
{
    return {available.left() + margin - content.left(),
            available.bottom() - content.bottom() - margin - 1};
}

double clampZoom(double zoom, double maxZoom)
{
    if (maxZoom >= kMinZoom)
        return zoom > maxZoom ? maxZoom : std::max(zoom, kMinZoom);
    return std::max(zoom, kMinZoom);
}

}
