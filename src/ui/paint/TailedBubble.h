#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

/// Where a speech bubble's tail sits.
enum class TailPosition { TopLeft, TopCenter, TopRight, BottomLeft, BottomCenter };

inline bool isOnTop(TailPosition tail)
{
    return tail <= TailPosition::TopRight;
}

/// Fills a rounded rectangle with a triangular tail, both inside `rect`. A tail that is not centred
/// starts `tailOffset` from its end.
void fillTailedBubble(QPainter* painter, const QRectF& rect, TailPosition tail, const QColor& color,
                      double tailWidth, double tailHeight, double maxRadius, double tailOffset);
