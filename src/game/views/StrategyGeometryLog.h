#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

namespace lumiaro {

/// Tells the log how a video lies in the strategy window, to find where a picture is cut or
/// scaled: the window and the video's frame, the video surface and every widget from it up to the
/// window and below it, and the native windows inside the window. GUI thread.
void logStrategyGeometry(const QWidget& window, const QWidget* surface, QSize frame);

/// When the strategy window logs its video's geometry: once per turn of the event loop however
/// often it is asked (a video asks at each frame), and only while the window shows with a video.
class StrategyGeometryLog : public QObject {
    Q_OBJECT

public:
    /// `frame` is the size of the video's frame while the window's medium is a video, else none;
    /// `window` owns the log.
    StrategyGeometryLog(QWidget& window, std::function<std::optional<QSize>()> frame);

    /// The video surface whose widgets the log tells; none tells the window alone.
    void setSurface(QWidget* surface) { m_surface = surface; }
    /// Logs once the event loop turns.
    void schedule();
    /// Logs at once.
    void now();

private:
    QWidget& m_window;
    std::function<std::optional<QSize>()> m_frame;
    QPointer<QWidget> m_surface;
    bool m_queued = false;
};

}
