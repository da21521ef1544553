/*
 * Holds the stored position, the anchor and the one placement that a move may still be undone to;
 * `place` arms it, and the next `moveBack` or `settled` disarms it.
 */
#include "game/views/StrategyPlacement.h"

#include "game/views/StrategyGeometry.h"

#include <utility>

namespace lumiaro {

void StrategyPlacement::setSavedPosition(QPoint position)
{
    m_saved = position;
}

void StrategyPlacement::setAnchor(const QRect& anchor, int gap)
{
    m_anchor = anchor;
    m_gap = gap;
}

std::optional<QPoint> StrategyPlacement::screenPoint() const
{
    if (m_saved)
        return m_saved;
    if (m_anchor.isValid())
        return m_anchor.center();
    return std::nullopt;
}

QPoint StrategyPlacement::firstPosition(const std::optional<QRect>& available, QSize size,
                                        QPoint current) const
{
    return strategyFirstPosition(m_saved, m_anchor, m_gap, available, size, current);
}

void StrategyPlacement::place(QPoint position)
{
    m_pending = position;
    m_placed = true;
}

std::optional<QPoint> StrategyPlacement::moveBack(QPoint at)
{
    if (!m_pending)
        return std::nullopt;
    // Emptied whatever `at` is: placed at (100, 100), a move to (0, 0) returns (100, 100) and the
    // next move returns nothing.
    const QPoint placed = *std::exchange(m_pending, std::nullopt);
    if (at == placed)
        return std::nullopt;
    return placed;
}

}
