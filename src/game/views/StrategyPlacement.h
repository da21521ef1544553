#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace lumiaro {

/// Where the strategy window first opens: at the position stored for the user, else above the
/// float ball, else in its screen's bottom-right corner. The desktop may place a new window itself
/// when it maps; the first move away from our placement is undone, until the desktop settled.
/// Global coordinates.
class StrategyPlacement {
public:
    void setSavedPosition(QPoint position);
    /// The float ball's rectangle and the gap the window keeps above it.
    void setAnchor(const QRect& anchor, int gap);

    /// The point whose screen the first placement uses: the stored position, else the ball's
    /// centre; none without either.
    std::optional<QPoint> screenPoint() const;
    /// Where a window of `size` first goes, from `current`, on a screen with `available` room.
    QPoint firstPosition(const std::optional<QRect>& available, QSize size, QPoint current) const;

    /// The window was placed at `position`, clamped to its screen.
    void place(QPoint position);
    bool placed() const { return m_placed; }
    /// The shown window moved to `at` by no drag: where it goes back to, the first time only.
    std::optional<QPoint> moveBack(QPoint at);
    /// The desktop settled the window: from now on a move is the user's.
    void settled() { m_pending.reset(); }
    /// A move away from our placement would still be undone.
    bool settling() const { return m_pending.has_value(); }

private:
    std::optional<QPoint> m_saved;
    QRect m_anchor;
    int m_gap = 0;
    bool m_placed = false;
    std::optional<QPoint> m_pending;
};

}
