/*
 * Scales a new ball, then moves it by the rectangle that its panel and avatar cover together, not
 * by its whole widget.
 */
#include "float/FloatBallPlacement.h"

#include "float/ball/BallGeometry.h"
#include "float/ball/VyrPopupBall.h"
#include "ui/style/DpiUtils.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace lumiaro {

void FloatBallPlacement::placeNew(VyrPopupBall& ball)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    placeNew(ball, DpiUtils::scale(),
             screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt);
}

void FloatBallPlacement::placeNew(VyrPopupBall& ball, double scale, std::optional<QRect> available)
{
    // The scale goes first, because the margin below is taken from the ball: at 1.5 it is
    // lround(120 * 1.5) = 180.
    if (scale > 0 && scale != ball.scale()) {
        ball.setScale(scale);
        ball.applyScaleToLayout();
    }
    if (!available)
        return;
    const int margin = int(std::lround(kMargin * ball.scale()));
    QRect content = ball.expandedPanel() ? ball.expandedPanel()->geometry() : QRect();
    if (QWidget* shown = ball.expandedAvatarContentWidget()) {
        // The avatar may sit deeper in the widget tree, so its corner is mapped into the ball's
        // coordinates before the two are united.
        const QRect rect(shown->mapTo(&ball, QPoint()), shown->size());
        content = content.isNull() ? rect : content.united(rect);
    }
    ball.move(ballgeometry::initialPosition(*available, content, margin));
}

}
