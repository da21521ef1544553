#pragma once

#include "game/views/StrategyPlacement.h"
#include "game/views/StrategyScreen.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace lumiaro {

/// How the strategy window fits its screen: its size from the screen's scale and the size stored
/// for the user, its first placement, its top-left kept on the screen, the content scale that
/// follows its width, and the size and position it stores. It sizes and moves the window it
/// serves. GUI thread.
class StrategyFit : public QObject {
    Q_OBJECT

public:
    /// What it asks of the window it serves.
    struct Window {
        /// Whether a drag or a corner resize moves or sizes the window now.
        std::function<bool()> moving;
        /// Scales the window's content for a content scale: its width over the design width.
        std::function<void(double)> scaleContent;
    };

    /// `window` must outlive it; no query is asked before the first `relayout`.
    StrategyFit(QWidget& window, Window queries);

    /// Binds the screen the window keeps to; the primary one for none. A change of the bound
    /// screen lays the window out again.
    void bindScreen(QScreen* screen);
    double screenScale() const { return m_screen.scale(); }

    /// The size stored for the user, in design pixels; ignored once the window was placed.
    void applyPreferredWidth(int widthDp);
    void setSavedPosition(QPoint position) { m_placement.setSavedPosition(position); }
    /// The float ball's global rectangle, which the window opens above without a stored position.
    void setAnchor(const QRect& anchor, int gap) { m_placement.setAnchor(anchor, gap); }
    /// The design size a corner resize reached, which later layouts keep.
    void setPreferredSizeDp(QSize sizeDp) { m_preferredSizeDp = sizeDp; }
    QSize preferredSizeDp() const { return m_preferredSizeDp; }

    /// Sizes the window between its screen's limits, scales its content and keeps it on screen;
    /// nothing while minimized, moving, or inside a layout.
    void relayout();
    bool relayouting() const { return m_relayoutGuard; }
    /// Whether a drag or a corner resize moves or sizes the window now.
    bool moving() const { return m_queries.moving(); }
    /// Scales the content for the window's width, unless moving or nothing changed since the
    /// last time (the width and the pixel ratio).
    void applyScale();
    /// Where the window goes for a wanted top-left: its frame kept inside the screen's available
    /// area, or `wanted` without a screen.
    QPoint clampToScreen(QPoint wanted) const;
    /// Binds the screen of the stored position or of the ball, lays the window out and moves it
    /// to its first position on that screen.
    void placeInitially();
    bool placed() const { return m_placement.placed(); }
    /// Whether the desktop may still be placing the shown window.
    bool settling() const { return m_placement.settling(); }
    /// The shown window moved to `at` by no drag: where it goes back to, the first time only.
    std::optional<QPoint> moveBack(QPoint at) { return m_placement.moveBack(at); }
    /// The desktop settled the window: from now on a move is the user's.
    void desktopSettled() { m_placement.settled(); }

    /// Whether the window's geometry may be stored or settled now: placed, not minimized, and no
    /// layout, drag or corner resize running.
    bool steady() const;
    /// Tells the size in design pixels and the position to store, when `steady`.
    void save();

signals:
    void sizeSaved(const QSize& sizeDp);
    void positionSaved(const QPoint& position);

private:
    QWidget& m_window;
    Window m_queries;
    StrategyPlacement m_placement;
    StrategyScreen m_screen;
    QSize m_preferredSizeDp{-1, -1};
    double m_lastContentScale = 0;
    double m_lastDevicePixelRatio = 0;
    bool m_relayoutGuard = false;
};

}
