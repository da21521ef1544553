/*
 * Turns the native window's mouse events into resizing. A left press on the rim records the edges,
 * the cursor and the geometry; each move recomputes the size from that record, which keeps
 * rounding from piling up; a release, a hide or a move without the left button ends the drag. The
 * events of a drag are swallowed, while other moves pass on and merely keep the override cursor in
 * step with the rim.
 */
#include "ui/window/FrameResizer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace lumiaro {
namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool sideways = edges.testAnyFlags(Qt::LeftEdge | Qt::RightEdge);
    const bool upright = edges.testAnyFlags(Qt::TopEdge | Qt::BottomEdge);
    if (sideways != upright)
        return sideways ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    // Top-left has both flags and bottom-right has neither, so equality picks the falling
    // diagonal; the other two corners have exactly one of them.
    const bool falling = edges.testFlag(Qt::LeftEdge) == edges.testFlag(Qt::TopEdge);
    return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

}

FrameResizer::FrameResizer(QWidget* window, BorderAt borderAt)
    : QObject(window)
    , m_window(window)
    , m_borderAt(std::move(borderAt))
{
}

FrameResizer::~FrameResizer()
{
    // The override cursor belongs to the whole application and would outlast this object if it
    // were not taken back here.
    showCursorFor({});
}

void FrameResizer::watchNativeWindow()
{
    // The native window sees each mouse event before the child under the pointer does.
    if (QWindow* handle = m_window->windowHandle())
        handle->installEventFilter(this);
}

void FrameResizer::setAspectLock(const AspectLock& lock)
{
    // An empty ratio, with either side zero or negative, is never stored, so `aspectSized` can
    // divide by both sides.
    m_lock = lock.ratio.isEmpty() ? std::nullopt : std::optional(lock);
}

bool FrameResizer::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return move(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        // The release is swallowed only if it ended a drag; otherwise the child under the pointer
        // still gets its click.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && finish();
    case QEvent::Hide:
        // Ending the drag first empties `m_drag`, so the shared branch below also drops the resize
        // cursor. A plain leave during a drag keeps it.
        finish();
        [[fallthrough]];
    case QEvent::Leave:
        if (!m_drag)
            showCursorFor({});
        return false;
    default:
        return false;
    }
}

Qt::Edges FrameResizer::edgesAt(const QMouseEvent& event) const
{
    // While a pop-up is open or a widget has grabbed the mouse, the rim gives way to them.
    if (QApplication::activePopupWidget() || QWidget::mouseGrabber())
        return {};
    const QPoint point = event.position().toPoint();
    ResizeBorder border = m_borderAt(point);
    border.cornersOnly = m_lock.has_value();
    return resizeEdgesAt(point, m_window->size(), border);
}

bool FrameResizer::press(const QMouseEvent& event)
{
    const Qt::Edges edges = edgesAt(event);
    if (event.button() != Qt::LeftButton || !edges)
        return false;
    m_drag = Drag{edges, event.globalPosition().toPoint(), m_window->geometry()};
    emit started();
    return true;
}

bool FrameResizer::move(const QMouseEvent& event)
{
    // Another program may have taken the pointer, and the release with it.
    if (!event.buttons().testFlag(Qt::LeftButton))
        finish();
    if (!m_drag) {
        showCursorFor(event.buttons() ? Qt::Edges() : edgesAt(event));
        return false;
    }
    const QPoint delta = event.globalPosition().toPoint() - m_drag->origin;
    QSize size = draggedSize(m_drag->startGeometry.size(), m_drag->edges, delta);
    if (m_lock)
        size = aspectSized(size, *m_lock);
    // The window's own limits come last and win over the ratio. Clamping before the rectangle is
    // anchored keeps the opposite side still once a limit is reached.
    size = size.expandedTo(m_window->minimumSize()).boundedTo(m_window->maximumSize());
    m_window->setGeometry(anchoredRect(m_drag->startGeometry, m_drag->edges, size));
    return true;
}

bool FrameResizer::finish()
{
    if (!m_drag)
        return false;
    m_drag.reset();
    emit finished();
    return true;
}

void FrameResizer::showCursorFor(Qt::Edges edges)
{
    // `m_cursorEdges` is non-empty exactly while one override cursor of ours is on the
    // application's stack, which keeps each set paired with one restore.
    if (edges == m_cursorEdges)
        return;
    if (m_cursorEdges)
        QApplication::restoreOverrideCursor();
    if (edges)
        QApplication::setOverrideCursor(cursorFor(edges));
    m_cursorEdges = edges;
}

}
