/*
 * Paints the label's pixmap stretched over the whole widget inside a rounded outline. The setters
 * store unscaled radii and request a repaint, and paintEvent multiplies them by the current
 * DesignScale, so a scale change needs no new radii.
 */
#include "pet/views/RoundedCornerLabel.h"

#include "ui/style/DesignScale.h"

#include <QPainter>
#include <QPainterPath>

namespace lumiaro::botskin {

RoundedCornerLabel::RoundedCornerLabel(QWidget* parent)
    : QLabel(parent)
{
}

void RoundedCornerLabel::setLeftRadius(double radius)
{
    leftRadius_ = radius;
    update();
}

void RoundedCornerLabel::setRightRadius(double radius)
{
    rightRadius_ = radius;
    update();
}

void RoundedCornerLabel::paintEvent(QPaintEvent*)
{
    // Without a pixmap nothing is painted, not even the QLabel's own content, because the base
    // paintEvent is not called.
    const QPixmap shown = pixmap();
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = DesignScale::scale(this);
    // At scale 1.5 the default radii 8 and 30 become 12 and 45 pixels.
    const double a = leftRadius_ * scale;
    const double c = rightRadius_ * scale;
    const QRectF r(rect());
    QPainterPath path;
    path.moveTo(r.left() + a, r.top());
    path.lineTo(r.right() - c, r.top());
    // Angles count counter-clockwise from three o'clock, so each -90 sweep turns a corner
    // clockwise, in the direction of the outline.
    path.arcTo(QRectF(r.right() - 2 * c, r.top(), 2 * c, 2 * c), 90, -90);
    path.lineTo(r.right(), r.bottom() - c);
    path.arcTo(QRectF(r.right() - 2 * c, r.bottom() - 2 * c, 2 * c, 2 * c), 0, -90);
    path.lineTo(r.left() + a, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * a, 2 * a, 2 * a), 270, -90);
    path.lineTo(r.left(), r.top() + a);
    path.arcTo(QRectF(r.left(), r.top(), 2 * a, 2 * a), 180, -90);
    path.closeSubpath();
    painter.setClipPath(path);
    painter.drawPixmap(rect(), shown);
}

}
