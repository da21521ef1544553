#pragma once

#include "game/views/StrategyGeometry.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace lumiaro {

/// A resize of the strategy window by one of its corners, from the press to the release: the
/// window's rectangle as the pointer moves, and the design size it stands for on the screen the
/// resize began on. Global coordinates.
class StrategyCornerSizing {
public:
    /// The press on `corner` at `cursor`, with the window at `window` on a screen of `screenScale`.
    void begin(StrategyCorner corner, QPoint cursor, const QRect& window, double screenScale);
    void end();
    bool active() const { return m_corner != StrategyCorner::None; }
    double startScale() const { return m_startScale; }

    /// The window's rectangle with the pointer at `cursor`; the opposite corner stays put.
    QRect rectAt(QPoint cursor, double devicePixelRatio, QSize minimum, QSize maximum) const;
    /// The design size of the window once it is `width` pixels wide.
    QSize designSizeOf(int width) const;

    /// The pointer's shape over `corner`; none off the corners.
    static std::optional<Qt::CursorShape> cursorOver(StrategyCorner corner);

private:
    StrategyCorner m_corner = StrategyCorner::None;
    QPoint m_startCursor;
    QRect m_startRect;
    double m_startScale = 1.0;
};

}
