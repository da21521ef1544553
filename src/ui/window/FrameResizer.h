#pragma once

#include "ui/window/FrameGeometry.h"

#include <QObject>

#include <functional>
#include <optional>

class QMouseEvent;
class QWidget;

namespace lumiaro {

/// Lets the user resize a frameless window by its rim, whichever children cover it.
class FrameResizer : public QObject {
    Q_OBJECT
public:
    /// The rim that is in force at a point of the window.
    using BorderAt = std::function<ResizeBorder(QPoint)>;

    FrameResizer(QWidget* window, BorderAt borderAt);
    ~FrameResizer() override;

    /// Call it whenever the widget has a new native window.
    void watchNativeWindow();

    /// Only the corners resize from now on. A ratio that is not positive lifts the lock.
    void setAspectLock(const AspectLock& lock);

    bool isResizing() const { return m_drag.has_value(); }

signals:
    void started();
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Drag {
        Qt::Edges edges;
        QPoint origin;
        QRect startGeometry;
    };

    Qt::Edges edgesAt(const QMouseEvent& event) const;
    bool press(const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    bool finish();
    void showCursorFor(Qt::Edges edges);

    QWidget* m_window;
    BorderAt m_borderAt;
    std::optional<AspectLock> m_lock;
    std::optional<Drag> m_drag;
    Qt::Edges m_cursorEdges;
};

}
