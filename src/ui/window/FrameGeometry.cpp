/*
 * Holds the arithmetic for resizing a frameless window: a press point becomes a set of edges, the
 * drag distance a size, the size is grown to a locked ratio, and the result is placed so that the
 * undragged sides stay put. Nothing here keeps state, so the caller can recompute from the start
 * geometry on each mouse move.
 */
#include "ui/window/FrameGeometry.h"

namespace lumiaro {

Qt::Edges resizeEdgesAt(QPoint point, QSize windowSize, const ResizeBorder& border)
{
    const auto edgeAlong = [&](Qt::Orientation direction, int position, int length, Qt::Edge first,
                               Qt::Edge last) {
        if (!border.directions.testFlag(direction))
            return Qt::Edges();
        if (position < border.thickness)
            return Qt::Edges(first);
        return position >= length - border.thickness ? last : Qt::Edges();
    };
    const Qt::Edges side =
        edgeAlong(Qt::Horizontal, point.x(), windowSize.width(), Qt::LeftEdge, Qt::RightEdge);
    const Qt::Edges end =
        edgeAlong(Qt::Vertical, point.y(), windowSize.height(), Qt::TopEdge, Qt::BottomEdge);
    return border.cornersOnly && !(side && end) ? Qt::Edges() : side | end;
}

QSize draggedSize(QSize start, Qt::Edges edges, QPoint delta)
{
    // A flag test counts as 0 or 1, so the sign is 1 for the right edge, -1 for the left and 0 for
    // neither. Dragging the left edge by -10 thus widens the window by 10.
    const int widthSign = edges.testFlag(Qt::RightEdge) - edges.testFlag(Qt::LeftEdge);
    const int heightSign = edges.testFlag(Qt::BottomEdge) - edges.testFlag(Qt::TopEdge);
    return start + QSize(widthSign * delta.x(), heightSign * delta.y());
}

QSize aspectSized(QSize proposed, const AspectLock& lock)
{
    const double ratioWidth = lock.ratio.width();
    const double ratioHeight = lock.ratio.height();
    const auto withWidth = [&](int width) {
        return QSize(width, qRound(width * ratioHeight / ratioWidth));
    };
    const auto withHeight = [&](int height) {
        return QSize(qRound(height * ratioWidth / ratioHeight), height);
    };

    // Cross-multiplying compares the two ratios without dividing. At 16:9 a proposed 800x600 gives
    // 9600 > 7200, so the height stays and the width grows to 1067.
    const bool tooNarrow = proposed.height() * ratioWidth > proposed.width() * ratioHeight;
    QSize size = tooNarrow ? withHeight(proposed.height()) : withWidth(proposed.width());
    const QSize minimum = lock.minimum.expandedTo({1, 1});
    // Both corrections only enlarge, so raising the height afterwards can't push the width below
    // its minimum again.
    if (size.width() < minimum.width())
        size = withWidth(minimum.width());
    if (size.height() < minimum.height())
        size = withHeight(minimum.height());
    return size;
}

QRect anchoredRect(const QRect& start, Qt::Edges edges, QSize size)
{
    QRect rect(start.topLeft(), size);
    if (edges.testFlag(Qt::LeftEdge))
        rect.moveRight(start.right());
    if (edges.testFlag(Qt::TopEdge))
        rect.moveBottom(start.bottom());
    return rect;
}

}
