/*
 * Turns mouse events into three gestures: moving the window by the handle, resizing it by a corner
 * and clicking the surface. `handle` offers an event to the corner resize first and then to the
 * surface press, while events of the handle, and those of the window during a drag, go to the
 * drag. Starting a resize or a drag ends a surface press. A zero timer delays the look for the
 * hover until the events of the turn are in, and signals tell the owner what happened.
 */
#include "game/views/StrategyPointer.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <optional>

namespace lumiaro {

StrategyPointer::StrategyPointer(QWidget& window, QPushButton& handle, QWidget* surface,
                                 std::initializer_list<QWidget*> parts, Window queries)
    : m_window(window)
    , m_handle(handle)
    , m_surface(surface)
    , m_parts(parts)
    , m_queries(std::move(queries))
{
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(0);
    connect(&m_hoverTimer, &QTimer::timeout, this, &StrategyPointer::updateHover);
    // Switching applications may bring no mouse event, so the hover is looked up again then.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { scheduleHover(); });
    if (m_surface)
        m_surface->setMouseTracking(true);
    m_window.setMouseTracking(true);
}

bool StrategyPointer::owns(const QObject* object) const
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (!widget)
        return false;
    if (widget == &m_window || m_window.isAncestorOf(widget))
        return true;
    // `isAncestorOf` stays within one window, so the parts, being windows of their own, are asked
    // one by one.
    for (const QWidget* part : m_parts) {
        if (widget == part || part->isAncestorOf(widget))
            return true;
    }
    return false;
}

bool StrategyPointer::handle(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
                            || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave)
        scheduleHover();
    // The window has lost the pointer and may see no release, so both gestures that rely on its
    // grab end here instead of staying active.
    if (type == QEvent::UngrabMouse && watched == &m_window) {
        endSurfacePress();
        endSizing();
    }
    if (mouseEvent && watched != &m_handle && !(m_drag.active() && watched == &m_window)) {
        // The resize gets no event while the surface holds a press, nor any from the bars' own
        // windows unless a resize is already under way.
        if (!m_surfaceClick.pressed() && widget
            && (widget->window() == &m_window || m_cornerSizing.active())
            && sizingEvent(watched, event))
            return true;
        if (surfacePressEvent(watched, event))
            return true;
    }
    if (watched == &m_handle || (watched == &m_window && m_drag.active()))
        return dragEvent(event);
    return false;
}

void StrategyPointer::updateHover()
{
    const QPoint cursor = QCursor::pos();
    bool hovered = m_window.isVisible() && !m_window.isMinimized()
                   && m_window.frameGeometry().contains(cursor);
    // The frame contains the cursor even where another window covers it, so the widget under the
    // cursor must also be an owned one.
    if (hovered) {
        const QWidget* under = QApplication::widgetAt(cursor);
        hovered = under && owns(under);
    }
    m_hovered = hovered;
    emit hoverUpdated();
}

void StrategyPointer::clearHover()
{
    m_hovered = false;
    m_hoverTimer.stop();
}

void StrategyPointer::stopHover()
{
    m_hoverTimer.stop();
}

bool StrategyPointer::resizable() const
{
    // Equal limits in either direction, a maximized window, an open popup or a pointer grabbed by
    // any widget rule a resize out.
    return m_window.minimumWidth() < m_window.maximumWidth()
           && m_window.minimumHeight() < m_window.maximumHeight()
           && !QApplication::activePopupWidget() && !QWidget::mouseGrabber()
           && !m_window.isMaximized();
}

void StrategyPointer::beginSizing(StrategyCorner corner, QPoint globalPos)
{
    endSurfacePress();
    m_cornerSizing.begin(corner, globalPos, m_window.geometry(), m_queries.screenScale());
    emit sizingStarted();
    // The grab sends the following moves and the release to the window even when the pointer
    // leaves it.
    m_window.grabMouse();
}

void StrategyPointer::endSizing()
{
    if (!m_cornerSizing.active())
        return;
    // Ended before the release: `releaseMouse` sends the window an UngrabMouse event, which leads
    // back here through `handle` and must find the resize inactive.
    m_cornerSizing.end();
    m_window.releaseMouse();
    emit sizingEnded();
    scheduleHover();
}

/// Corner resizing: a press in a corner strip starts it, moves resize with the aspect kept and
/// the opposite corner in place, the release ends it. A press on an edge resizes nothing.
bool StrategyPointer::sizingEvent(QObject* watched, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    // Taken from the global point, as the event's own position is relative to whichever child
    // received it. With the window at (100, 50), a global (103, 54) becomes (3, 4).
    const QPoint local = global - m_window.geometry().topLeft();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (m_cornerSizing.active() || mouse->button() != Qt::LeftButton || !resizable())
            return false;
        const StrategyCorner corner = strategyCornerAt(local, m_window.size(), kResizeBorder);
        if (corner == StrategyCorner::None)
            return false;
        beginSizing(corner, global);
        return true;
    }
    case QEvent::MouseMove: {
        if (m_cornerSizing.active()) {
            if (watched != &m_window)
                return true;
            const QRect logical =
                m_cornerSizing.rectAt(global, m_window.devicePixelRatioF(), m_window.minimumSize(),
                                      m_window.maximumSize());
            if (logical != m_window.geometry())
                m_window.setGeometry(logical);
            return true;
        }
        if (mouse->buttons() == Qt::NoButton) {
            const StrategyCorner corner =
                resizable() ? strategyCornerAt(local, m_window.size(), kResizeBorder)
                            : StrategyCorner::None;
            if (const std::optional<Qt::CursorShape> shape =
                    StrategyCornerSizing::cursorOver(corner))
                m_window.setCursor(*shape);
            else
                m_window.unsetCursor();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (!m_cornerSizing.active() || mouse->button() != Qt::LeftButton)
            return false;
        endSizing();
        return true;
    default:
        return false;
    }
}

void StrategyPointer::endSurfacePress()
{
    if (!m_surfaceClick.pressed())
        return;
    m_surfaceClick.end();
    // A press on a hidden window took no grab, and another widget may hold the pointer by now, so
    // only the window's own grab is released.
    if (QWidget::mouseGrabber() == &m_window)
        m_window.releaseMouse();
}

void StrategyPointer::endDrag()
{
    if (!m_drag.active())
        return;
    m_drag.end();
    m_handle.setDown(false);
    if (QWidget::mouseGrabber() == &m_handle)
        m_handle.releaseMouse();
}

/// A click on the video pauses or resumes it; a press that moves does not.
bool StrategyPointer::surfacePressEvent(QObject* watched, QEvent* event)
{
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint global = mouse->globalPosition().toPoint();
    const auto overSurface = [this](QPoint at) {
        // Shifts the global point by the window's corner and the surface's offset: with the window
        // at (100, 50) and the surface at (10, 20) in it, a global (130, 90) is tested as (20,
        // 20).
        return m_surface
               && m_surface->rect().contains(at - m_window.geometry().topLeft()
                                             - m_surface->mapTo(&m_window, QPoint()));
    };
    // A press that the window receives itself, while it still holds the pointer of the press
    // before, is the surface's all the same.
    const bool onSurface =
        m_surface && (watched == m_surface || (watched == &m_window && overSurface(global)));
    // A held press keeps getting the window's moves and release beyond the surface, so that it can
    // end there.
    if (!onSurface && !(watched == &m_window && m_surfaceClick.pressed()))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (mouse->button() != Qt::LeftButton || !m_queries.acceptsClicks())
            return false;
        m_surfaceClick.press(global);
        if (m_window.isVisible())
            m_window.grabMouse();
        return true;
    case QEvent::MouseMove:
        if (!m_surfaceClick.pressed())
            return false;
        m_surfaceClick.move(global, QApplication::startDragDistance());
        return true;
    case QEvent::MouseButtonRelease: {
        if (!m_surfaceClick.pressed() || mouse->button() != Qt::LeftButton)
            return false;
        // Judged before `endSurfacePress` ends the press that the release is compared with.
        const bool click = m_surfaceClick.isClick(global, QApplication::startDragDistance());
        endSurfacePress();
        // The answer may have changed since the press, so it is asked again before the signal.
        if (click && overSurface(global) && m_queries.acceptsClicks())
            emit surfaceClicked();
        return true;
    }
    default:
        return false;
    }
}

/// The drag by the handle: the press grabs the pointer on the handle, each move takes the window
/// along (out of full screen first), the release ends the drag.
bool StrategyPointer::dragEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only the mouse cases below read it: the handle sees other events too.
    const bool mouseEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseMove
                            || type == QEvent::MouseButtonRelease;
    const auto* mouse = mouseEvent ? static_cast<QMouseEvent*>(event) : nullptr;
    switch (type) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton)
            break;
        endSurfacePress();
        // The press is taken from the button, so its pressed look is set here and undone by
        // `endDrag`.
        m_handle.setDown(true);
        m_drag.begin(mouse->globalPosition().toPoint(), m_window.frameGeometry().topLeft());
        m_handle.grabMouse();
        return true;
    case QEvent::MouseMove:
        if (!m_drag.active())
            break;
        // The window returns to its normal state first, and the drag learns the restored width
        // before it is asked for a target.
        if (m_window.isMaximized() || m_window.isFullScreen()) {
            m_window.showNormal();
            m_drag.restored(m_window.width());
        }
        if (const QPoint target =
                m_queries.keptOnScreen(m_drag.target(mouse->globalPosition().toPoint()));
            target != m_window.pos())
            m_window.move(target);
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_drag.active() || mouse->button() != Qt::LeftButton)
            break;
        endDrag();
        emit dragReleased();
        return true;
    case QEvent::UngrabMouse:
        // Losing the grab ends the drag without `dragReleased`, and the event is not taken.
        endDrag();
        break;
    default:
        break;
    }
    return false;
}

}
