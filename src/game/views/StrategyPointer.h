#pragma once

#include "game/views/StrategyCornerSizing.h"
#include "game/views/StrategySurfaceClick.h"
#include "game/views/StrategyWindowDrag.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <vector>

class QEvent;
class QPushButton;
class QWidget;

namespace lumiaro {

/// The pointer over the strategy window and its bars, which float in windows of their own: the
/// move by the drag handle, the resize by a corner with the pointer's shape over the corners,
/// the click on the video, and whether the pointer is over any of them. The window hands it each
/// event of its own widgets; it moves and sizes the window and tells what the window must do.
class StrategyPointer : public QObject {
    Q_OBJECT

public:
    /// The width of the strips along the window's edges that hold the resizing corners.
    static constexpr int kResizeBorder = 8;

    /// What it asks of the window it serves.
    struct Window {
        /// Where the window goes for a wanted top-left, kept on its screen.
        std::function<QPoint(QPoint)> keptOnScreen;
        /// The scale of the window's screen, to which a resize's design size belongs.
        std::function<double()> screenScale;
        /// Whether a click on the video may pause or resume it now.
        std::function<bool()> acceptsClicks;
    };

    /// `parts` are the windows of the bars, which count as the window's for the hover; `handle`
    /// drags the window and `surface`, if any, is the video that a click pauses. All must outlive
    /// it; `window` is resized, moved and grabs the pointer.
    StrategyPointer(QWidget& window, QPushButton& handle, QWidget* surface,
                    std::initializer_list<QWidget*> parts, Window queries);

    /// Whether `object` is the window, one of its parts or a child of either.
    bool owns(const QObject* object) const;
    /// Handles `event` for `watched`, one of the objects it owns; true when it took the event.
    bool handle(QObject* watched, QEvent* event);

    bool dragging() const { return m_drag.active(); }
    bool sizing() const { return m_cornerSizing.active(); }
    bool hovered() const { return m_hovered; }
    /// The design size of the window once it is `width` pixels wide, on the screen the current
    /// resize began on.
    QSize sizingDesignSize(int width) const { return m_cornerSizing.designSizeOf(width); }

    /// Looks again whether the pointer is over the window, once the events of this turn are in.
    void scheduleHover() { m_hoverTimer.start(); }
    bool hoverScheduled() const { return m_hoverTimer.isActive(); }
    /// Looks at once whether the pointer is over the window.
    void updateHover();
    /// Forgets the hover, as the window hides, and looks no more until asked.
    void clearHover();
    /// Looks no more until asked.
    void stopHover();

    void endSurfacePress();
    void endDrag();
    void endSizing();

signals:
    /// After each look whether the pointer is over the window.
    void hoverUpdated();
    /// A corner resize began, before the window grabs the pointer; it ended, after its release.
    void sizingStarted();
    void sizingEnded();
    /// The drag handle was let go after a drag.
    void dragReleased();
    /// A click on the video.
    void surfaceClicked();

private:
    bool resizable() const;
    bool sizingEvent(QObject* watched, QEvent* event);
    bool surfacePressEvent(QObject* watched, QEvent* event);
    bool dragEvent(QEvent* event);
    void beginSizing(StrategyCorner corner, QPoint globalPos);

    QWidget& m_window;
    QPushButton& m_handle;
    QPointer<QWidget> m_surface;
    std::vector<QWidget*> m_parts;
    Window m_queries;
    QTimer m_hoverTimer;
    StrategyWindowDrag m_drag;
    StrategyCornerSizing m_cornerSizing;
    StrategySurfaceClick m_surfaceClick;
    bool m_hovered = false;
};

}
