#pragma once

#include <QObject>
#include <QPoint>
#include <QVariantAnimation>

class QWidget;

namespace lumiaro {

/// Moves the ball's window to a new place: it glides there when the place is more than 8 px
/// away (x plus y), and jumps otherwise. GUI thread.
class BallWindowGlide : public QObject {
    Q_OBJECT

public:
    static constexpr int kGlideMs = 180;
    /// Nearer than this (x plus y), the window jumps.
    static constexpr int kGlideBeyond = 8;

    /// `window` owns this.
    explicit BallWindowGlide(QWidget& window);

    /// Stops a glide under way and starts one to `target`, or jumps there.
    void to(QPoint target);
    /// The window stays where a glide under way has brought it.
    void stop();
    bool gliding() const;

private:
    QWidget& window_;
    QVariantAnimation animation_;
};

}
