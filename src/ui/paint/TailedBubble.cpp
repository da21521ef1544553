#include "ui/paint/TailedBubble.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

double tailStart(const QRectF& rect, TailPosition tail, double width, double offset)
{
    switch (tail) {
    case TailPosition::TopLeft:
    case TailPosition::BottomLeft:
        return rect.left() + offset;
    case TailPosition::TopRight:
        return rect.right() - offset - width;
    default:
        return rect.center().x() - width / 2;
    }
}

}

void fillTailedBubble(QPainter* painter, const QRectF& rect, TailPosition tail, const QColor& color,
                      double tailWidth, double tailHeight, double maxRadius, double tailOffset)
{
    if (!painter)
        return;
    const bool onTop = isOnTop(tail);
    const QRectF body = rect.adjusted(0, onTop ? tailHeight : 0, 0, onTop ? 0 : -tailHeight);
    const double radius = std::min({maxRadius, body.width() / 2, body.height() / 2});
    const double start = tailStart(rect, tail, tailWidth, tailOffset);
    const double base = onTop ? body.top() : body.bottom();

    QPainterPath path;
    path.addRoundedRect(body, radius, radius);
    path.moveTo(start, base);
    path.lineTo(start + tailWidth / 2, onTop ? rect.top() : rect.bottom());
    path.lineTo(start + tailWidth, base);
    path.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, color);
}
