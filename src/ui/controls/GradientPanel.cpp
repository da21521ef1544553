/*
 * Paints a rounded rectangle with a linear gradient and an optional rim; the setters store a value
 * and schedule a repaint.
 */
#include "ui/controls/GradientPanel.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GradientPanel::GradientPanel(From from, const QGradientStops& stops, double radius, QWidget* parent)
    : QWidget(parent)
    , m_from(from)
    , m_stops(stops)
    , m_radius(radius)
{
}

void GradientPanel::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
}

void GradientPanel::setRim(const QPen& pen)
{
    m_rim = pen;
    update();
}

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The gradient line is laid out anew from the current size, so the stops stretch with the
    // panel. At width 300, Right runs from x = 300 to x = 0.
    QLinearGradient gradient = m_from == From::Top ? QLinearGradient(0, 0, 0, height())
                                                   : QLinearGradient(width(), 0, 0, 0);
    gradient.setStops(m_stops);
    painter.fillPath(path, gradient);
    if (m_rim)
        painter.strokePath(path, *m_rim);
}
