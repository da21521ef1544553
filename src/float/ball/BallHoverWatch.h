#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace lumiaro {

/// Where the pointer is, for the open ball's panel: looked at every 100 ms while the ball shows,
/// but not while the user drags it. The pointer is near within 25 px (at scale 1) of the
/// character or of the panel where it shows. GUI thread.
class BallHoverWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int kLookMs = 100;
    /// Around the character and the panel, at scale 1.
    static constexpr int kMargin = 25;

    explicit BallHoverWatch(QObject* parent = nullptr);

    /// The ball shows (or is hidden): it is looked at (or not).
    void setRunning(bool running);
    bool running() const { return timer_.isActive(); }
    /// A drag began: nothing is looked at until it ends.
    void pauseForDrag();
    /// The drag ended on a window that `shown` or not: looking goes on where it shows.
    void resumeAfterDrag(bool shown);

    /// Whether `cursor`, on the screen, lies within `margin` of `content` or of `panel` where
    /// that shows.
    static bool near(QPoint cursor, const QWidget* content, const QWidget& panel, int margin);

signals:
    /// Time to look where the pointer is.
    void look();

private:
    QTimer timer_;
};

}
