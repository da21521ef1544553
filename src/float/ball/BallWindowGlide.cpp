/*
 * Moves a window by animation or at once, ending an older glide first so that it cannot pull the
 * window off its new place.
 */
#include "float/ball/BallWindowGlide.h"

#include <QWidget>

namespace lumiaro {

BallWindowGlide::BallWindowGlide(QWidget& window)
    : QObject(&window)
    , window_(window)
{
    animation_.setDuration(kGlideMs);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { window_.move(value.toPoint()); });
}

void BallWindowGlide::to(QPoint target)
{
    animation_.stop();
    const QPoint current = window_.pos();
    // From (100, 100), a target of (105, 103) is 8 away and jumps; (105, 104) is 9 away and
    // glides.
    if ((current - target).manhattanLength() > kGlideBeyond) {
        animation_.setStartValue(current);
        animation_.setEndValue(target);
        animation_.start();
        return;
    }
    window_.move(target);
}

void BallWindowGlide::stop()
{
    animation_.stop();
}

bool BallWindowGlide::gliding() const
{
    return animation_.state() == QAbstractAnimation::Running;
}

}
