/*
 * Writes the layout of a video's widgets and native windows to the log, merging repeated requests
 * into one write. A request sets a flag and queues a zero timer; the timer clears the flag and
 * then writes, provided the window is visible, not minimized and has a frame size to report.
 */
#include "game/views/StrategyGeometryLog.h"

#include "core/log/Log.h"

#include <QTimer>
#include <QWindow>

namespace lumiaro {
namespace {

constexpr const char* kGeometryTag = "VideoPlayerGeometry";

void logWidget(const QWidget& window, const QWidget& widget)
{
    const QPoint origin = widget.mapTo(&window, QPoint());
    const QMargins margins = widget.contentsMargins();
    writeLog(LogInfo, kGeometryTag,
             "widget=%s origin=(%d,%d) size=%dx%d margins=(%d,%d,%d,%d) native=%d",
             widget.metaObject()->className(), origin.x(), origin.y(), widget.width(),
             widget.height(), margins.left(), margins.top(), margins.right(), margins.bottom(),
             int(widget.testAttribute(Qt::WA_NativeWindow)));
}

}

void logStrategyGeometry(const QWidget& window, const QWidget* surface, QSize frame)
{
    writeLog(LogInfo, kGeometryTag, "host=%dx%d frame=%dx%d dpr=%.3f", window.width(),
             window.height(), frame.width(), frame.height(), window.devicePixelRatioF());
    if (surface) {
        // Climbs from the surface and stops at the window, because `mapTo` needs its target to be
        // the widget itself or one of its ancestors.
        for (const QWidget* each = surface; each; each = each->parentWidget()) {
            logWidget(window, *each);
            if (each == &window)
                break;
        }
        for (const QWidget* child : surface->findChildren<QWidget*>())
            logWidget(window, *child);
    }
    if (const QWindow* native = window.windowHandle()) {
        // A child window's geometry is relative to its parent, so with direct children alone these
        // rectangles share the window's own coordinates.
        for (const QWindow* child : native->findChildren<QWindow*>(Qt::FindDirectChildrenOnly)) {
            const QRect area = child->geometry();
            writeLog(LogInfo, kGeometryTag,
                     "surface=%s parent=%s geometry=(%d,%d,%d,%d) dpr=%.3f visible=%d",
                     child->metaObject()->className(),
                     child->parent() ? child->parent()->metaObject()->className() : "none",
                     area.x(), area.y(), area.width(), area.height(), child->devicePixelRatio(),
                     int(child->isVisible()));
        }
    }
}

StrategyGeometryLog::StrategyGeometryLog(QWidget& window,
                                         std::function<std::optional<QSize>()> frame)
    : m_window(window)
    , m_frame(std::move(frame))
{
}

void StrategyGeometryLog::schedule()
{
    if (m_queued)
        return;
    m_queued = true;
    // The zero timer fires once the pending events are handled; with this object as its context,
    // the call is dropped if the log is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the write, so that a request made during it queues another.
        m_queued = false;
        now();
    });
}

void StrategyGeometryLog::now()
{
    if (!m_window.isVisible() || m_window.isMinimized())
        return;
    if (const std::optional<QSize> frame = m_frame())
        logStrategyGeometry(m_window, m_surface, *frame);
}

}
