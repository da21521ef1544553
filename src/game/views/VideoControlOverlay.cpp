/*
 * Paints one black shape with an alpha of 179 out of 255 on a translucent window that takes no
 * focus. The setters store a radius and ask for a repaint, and `paintEvent` picks the shape from
 * the two radii.
 */
#include "game/views/VideoControlOverlay.h"

#include "platform/desktop/FloatingWindow.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumiaro {
namespace {

constexpr int kAlpha = 179;

}

VideoControlOverlay::VideoControlOverlay(QWidget* owner)
    : QWidget(owner, platform::floatingWindowFlags())
{
    // Without this the areas outside the rounded corners would not be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void VideoControlOverlay::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

void VideoControlOverlay::setBottomCornerRadius(double radius)
{
    if (radius == m_bottomCornerRadius)
        return;
    m_bottomCornerRadius = radius;
    update();
}

void VideoControlOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withAlpha(Palette::kBlack, kAlpha));
    const QRectF area = rect();
    // Keeps opposite corners from overlapping: a bar of 200 by 30 has a limit of 15, so a radius
    // of 40 is drawn as 15.
    const double limit = std::min(area.width(), area.height()) / 2.0;
    if (m_bottomCornerRadius > 0) {
        const double r = std::min(m_bottomCornerRadius, limit);
        QPainterPath shape;
        shape.moveTo(area.topLeft());
        shape.lineTo(area.topRight());
        shape.lineTo(area.right(), area.bottom() - r);
        // The rectangle bounds the corner's whole circle. Angles start at three o'clock and
        // negative ones run clockwise, so this goes from the right edge to the bottom, and the
        // next arc from the bottom to the left edge.
        shape.arcTo(area.right() - 2 * r, area.bottom() - 2 * r, 2 * r, 2 * r, 0, -90);
        shape.lineTo(area.left() + r, area.bottom());
        shape.arcTo(area.left(), area.bottom() - 2 * r, 2 * r, 2 * r, -90, -90);
        shape.closeSubpath();
        painter.drawPath(shape);
    } else if (m_cornerRadius > 0) {
        const double r = std::min(m_cornerRadius, limit);
        painter.drawRoundedRect(area, r, r);
    } else {
        painter.drawRect(area);
    }
}

}
