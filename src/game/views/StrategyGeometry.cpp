/*
 * Pure calculations for the window's size, position and corner resizing, with no state of their
 * own. A scale from strategyScreenScale gives pixel limits, and strategySizeForWidth fits a width
 * between them at the fixed aspect; both the layout and the corner drag end in that function.
 * Design sizes are pixels at scale 1, and the width leads throughout, with the height derived from
 * it.
 */
#include "game/views/StrategyGeometry.h"

#include "ui/style/DesignScale.h"

#include <algorithm>

namespace lumiaro {
namespace {

constexpr int kMinWidthDp = 490;
constexpr int kMaxWidthDp = 840;
constexpr int kDesignHeight = 400;
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// Applied as plain pixels in strategyFirstPosition, not multiplied by the screen scale.
constexpr int kCornerInset = 16;

int R(double value)
{
    return DesignScale::roundAway(value);
}

}

QSize strategySizeForWidth(double width, QSize minimum, QSize maximum)
{
    const double lower = std::max(minimum.height() * kStrategyAspect, double(minimum.width()));
    // The outer max keeps upper from falling below lower, which std::clamp requires. With limits
    // 490x280 and 840x480, a width of 1000 becomes 840 by 480.
    const double upper =
        std::max(std::min(maximum.height() * kStrategyAspect, double(maximum.width())), lower);
    const double w = std::clamp(width, lower, upper);
    // Rounding width and height apart can step past a limit by a pixel, so each is clamped again;
    // minimum must not exceed maximum.
    return {std::clamp(R(w), minimum.width(), maximum.width()),
            std::clamp(R(w / kStrategyAspect), minimum.height(), maximum.height())};
}

double strategyScreenScale(const QRect& screen, const QRect& available)
{
    // The tightest of the four ratios wins. A 2560x1440 screen with 2560x1400 available gives
    // 3.66, 3.5, 1.33 and 1.33, so 1.33; the available area decides only when it is small.
    return std::min({available.width() / double(kStrategyContentWidth),
                     available.height() / double(kDesignHeight),
                     screen.width() / double(kScreenWidth),
                     screen.height() / double(kScreenHeight)});
}

StrategySizeLimits strategySizeLimits(double screenScale)
{
    // At scale 1.5 the limits are 735x420 and 1260x720. The max calls keep the width at least 1
    // and the maximum no smaller than the minimum.
    const int minWidth = std::max(1, R(kMinWidthDp * screenScale));
    const int maxWidth = std::max(minWidth, R(kMaxWidthDp * screenScale));
    return {{minWidth, R(minWidth / kStrategyAspect)}, {maxWidth, R(maxWidth / kStrategyAspect)}};
}

QSize strategyTargetSize(double screenScale, QSize preferredDp, const StrategySizeLimits& limits)
{
    // A negative side means no stored size, which gives the content width times the scale.
    // Otherwise only the stored width counts: 600 at scale 1.5 asks for 900.
    const double target = preferredDp.width() < 0 || preferredDp.height() < 0
                              ? R(kStrategyContentWidth * screenScale)
                              : std::max(1, R(screenScale * preferredDp.width()));
    return strategySizeForWidth(target, limits.minimum, limits.maximum);
}

QSize strategyDesignSize(int widthDp)
{
    const int width = std::clamp(widthDp, kMinWidthDp, kMaxWidthDp);
    return {width, R(width / kStrategyAspect)};
}

QSize strategyDesignSizeOf(int widthPx, double screenScale)
{
    // The inverse of the scaling, so 1050 pixels at scale 1.5 are 700 design pixels; the result is
    // also held to the design limits, and screenScale must not be zero.
    return strategyDesignSize(R(widthPx / screenScale));
}

QPoint strategyKeptOnScreen(QPoint wanted, const QRect& frame, QPoint position,
                            const QRect& available)
{
    // The frame's offset from the position: with a title bar of 31 pixels dy is -31, and the
    // topmost allowed position lies 31 below the area's top.
    const int dx = frame.left() - position.x();
    const int dy = frame.top() - position.y();
    const int left = available.left() - dx;
    const int top = available.top() - dy;
    // QRect::right() is the last pixel inside, hence the + 1. If the frame is wider than the area,
    // max makes left the only choice, so the left edge stays visible.
    const int right = std::max(left, available.right() + 1 - dx - frame.width());
    const int bottom = std::max(top, available.bottom() + 1 - dy - frame.height());
    return {std::clamp(wanted.x(), left, right), std::clamp(wanted.y(), top, bottom)};
}

QPoint strategyFirstPosition(const std::optional<QPoint>& saved, const QRect& anchor, int gap,
                             const std::optional<QRect>& available, QSize size, QPoint current)
{
    if (saved)
        return *saved;
    // Not clamped here: an anchor top of 100, a height of 400 and a gap of 8 give y = -308, which
    // strategyKeptOnScreen can bring back.
    if (anchor.isValid())
        return {anchor.left(), anchor.top() - size.height() - gap};
    if (available)
        return {available->right() + 1 - kCornerInset - size.width(),
                available->bottom() + 1 - kCornerInset - size.height()};
    return current;
}

StrategyCorner strategyCornerAt(QPoint point, QSize size, int border)
{
    if (!QRect(QPoint(), size).contains(point))
        return StrategyCorner::None;
    // With a width of 700 and a border of 8, x from 0 to 7 is left and 692 to 699 is right. Both a
    // horizontal and a vertical border must match, so the middle of an edge is no corner.
    const bool left = point.x() < border;
    const bool right = point.x() >= size.width() - border;
    const bool top = point.y() < border;
    const bool bottom = point.y() >= size.height() - border;
    if (top && left)
        return StrategyCorner::TopLeft;
    if (top && right)
        return StrategyCorner::TopRight;
    if (bottom && left)
        return StrategyCorner::BottomLeft;
    if (bottom && right)
        return StrategyCorner::BottomRight;
    return StrategyCorner::None;
}

QRect strategySizingRect(const QRect& start, StrategyCorner corner, QSize proposed, QSize minimum,
                         QSize maximum)
{
    if (corner == StrategyCorner::None)
        return start;
    // The point of the 1.75 line nearest to the proposed size.
    const double a = kStrategyAspect;
    // A proposal of 800 by 400 gives w of about 775, and so 775 by 443 if the limits allow.
    const double w = a * (a * proposed.width() + proposed.height()) / (a * a + 1);
    const QSize size = strategySizeForWidth(w, minimum, maximum);
    const bool leftCorner =
        corner == StrategyCorner::TopLeft || corner == StrategyCorner::BottomLeft;
    const bool topCorner = corner == StrategyCorner::TopLeft || corner == StrategyCorner::TopRight;
    // Holds the opposite edge still: a start at x 100 and 700 wide has right() 799, so a width of
    // 800 puts left at 0.
    const int left = leftCorner ? start.right() - size.width() + 1 : start.left();
    const int top = topCorner ? start.bottom() - size.height() + 1 : start.top();
    return {QPoint(left, top), size};
}

QRect strategyCornerDragRect(const QRect& start, StrategyCorner corner, QPoint delta, double ratio,
                             QSize minimum, QSize maximum)
{
    const bool left = corner == StrategyCorner::TopLeft || corner == StrategyCorner::BottomLeft;
    const bool top = corner == StrategyCorner::TopLeft || corner == StrategyCorner::TopRight;
    // Moving a left or top corner outwards gives a negative delta, so its sign is turned to make
    // the window grow. The sizing runs in physical pixels: 700 plus 10 at ratio 1.5 proposes 1065.
    // ratio must not be zero, as the result is divided by it.
    const QSize proposed(qRound((start.width() + (left ? -delta.x() : delta.x())) * ratio),
                         qRound((start.height() + (top ? -delta.y() : delta.y())) * ratio));
    const auto physical = [ratio](QSize logical) {
        return QSize(std::max(1, qRound(logical.width() * ratio)),
                     std::max(1, qRound(logical.height() * ratio)));
    };
    const QRect startPx(start.topLeft() * ratio, physical(start.size()));
    const QRect next =
        strategySizingRect(startPx, corner, proposed, physical(minimum), physical(maximum));
    return {QPoint(qRound(next.x() / ratio), qRound(next.y() / ratio)),
            QSize(qRound(next.width() / ratio), qRound(next.height() / ratio))};
}

bool strategyCoversPopups(const std::vector<bool>& isPopupBottomFirst)
{
    const auto lowestPopup = std::find(isPopupBottomFirst.begin(), isPopupBottomFirst.end(), true);
    if (lowestPopup == isPopupBottomFirst.end())
        return false;
    // True when any entry above the lowest popup is not a popup: {false, true, false} gives true,
    // {false, true, true} gives false, and so does an empty list.
    return std::find(lowestPopup, isPopupBottomFirst.end(), false) != isPopupBottomFirst.end();
}

}
