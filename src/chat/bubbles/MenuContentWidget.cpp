/*
 * Paints a white rounded panel with a faint dark outline; the radius is its only state, and
 * setting it schedules a repaint.
 */
#include "chat/bubbles/MenuContentWidget.h"

#include "ui/style/Palette.h"

#include <QPainter>

namespace lumiaro {

MenuContentWidget::MenuContentWidget(QWidget* parent)
    : QWidget(parent)
{
}

void MenuContentWidget::setRadius(double radius)
{
    m_radius = radius;
    update();
}

void MenuContentWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::kWhite);
    const QRectF area = rect();
    painter.drawRoundedRect(area, m_radius, m_radius);
    // Without a brush the second pass adds only the outline and leaves the white fill as it is.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::withAlpha(Palette::kBlack, 26), 0.5));
    painter.drawRoundedRect(area, m_radius, m_radius);
}

} // namespace lumiaro
