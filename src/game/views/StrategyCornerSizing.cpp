/*
 * Remembers the state at the press and computes every later rectangle from it, not from the
 * previous move, so rounding does not build up during a drag.
 */
#include "game/views/StrategyCornerSizing.h"

namespace lumiaro {

void StrategyCornerSizing::begin(StrategyCorner corner, QPoint cursor, const QRect& window,
                                 double screenScale)
{
    m_corner = corner;
    m_startCursor = cursor;
    m_startScale = screenScale;
    m_startRect = window;
}

void StrategyCornerSizing::end()
{
    // Clearing the corner is what makes active() false; m_startScale stays, so designSizeOf still
    // converts with the scale of the last resize after the release.
    m_corner = StrategyCorner::None;
    m_startRect = QRect();
}

QRect StrategyCornerSizing::rectAt(QPoint cursor, double devicePixelRatio, QSize minimum,
                                   QSize maximum) const
{
    return strategyCornerDragRect(m_startRect, m_corner, cursor - m_startCursor, devicePixelRatio,
                                  minimum, maximum);
}

QSize StrategyCornerSizing::designSizeOf(int width) const
{
    return strategyDesignSizeOf(width, m_startScale);
}

std::optional<Qt::CursorShape> StrategyCornerSizing::cursorOver(StrategyCorner corner)
{
    switch (corner) {
    case StrategyCorner::TopLeft:
    case StrategyCorner::BottomRight:
        return Qt::SizeFDiagCursor;
    case StrategyCorner::TopRight:
    case StrategyCorner::BottomLeft:
        return Qt::SizeBDiagCursor;
    case StrategyCorner::None:
        break;
    }
    return std::nullopt;
}

}
