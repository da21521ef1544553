/*
 * Cuts the panel's patch out of a picture of the scene, blurs it once and keeps it, so painting
 * only lays that backdrop, the tint and the border inside one rounded shape. The blur radius is
 * fixed when `frost` runs, while corners and border take the scale at each paint, so after a
 * change of scale only a new `frost` brings the blur in line.
 */
#include "ui/glass/GlassPanel.h"

#include "ui/paint/Blur.h"
#include "ui/style/DesignScale.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace lumiaro {

GlassPanel::GlassPanel(QWidget* parent, const Style& style)
    : QWidget(parent)
    , m_style(style)
{
}

double GlassPanel::scale() const
{
    if (m_fixedScale > 0)
        return m_fixedScale;
    return DesignScale::scale(m_scaleReference ? m_scaleReference.data() : this);
}

void GlassPanel::frost(const QImage& scene, QPoint position)
{
    const double ratio = scene.devicePixelRatio();
    const QRect covered(position * ratio, size() * ratio);
    const QRect available = covered & scene.rect();
    if (available.isEmpty())
        return;
    const int radius = std::max(1, qRound(qRound(m_style.blurRadius * scale()) * ratio));
    m_backdrop = QPixmap::fromImage(blurImage(scene.copy(available), radius));
    m_backdrop.setDevicePixelRatio(ratio);
    // Where the patch starts within the panel: sticking out 10 logical pixels on the left at ratio
    // 2, 0 - (-20) = 20 device pixels give 10.
    m_backdropOffset = QPointF(available.topLeft() - covered.topLeft()) / ratio;
    update();
}

void GlassPanel::paintEvent(QPaintEvent*)
{
    const double factor = scale();
    const double radius = m_style.cornerRadius * factor;
    QPainterPath shape;
    shape.addRoundedRect(rect(), radius, radius);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_backdrop.isNull()) {
        // Painted as a brush, since a clip path would leave the corners jagged.
        QPainterPath frosted;
        frosted.addRect({m_backdropOffset, m_backdrop.deviceIndependentSize()});
        painter.setBrushOrigin(m_backdropOffset);
        painter.fillPath(frosted.contains(shape) ? shape : shape & frosted, m_backdrop);
    }
    painter.fillPath(shape, m_style.fillColor);

    if (m_style.borderWidth > 0 && m_style.borderColor.isValid()) {
        const double width = std::max(1.0, m_style.borderWidth * factor);
        // A stroke lies half on each side of its line, so this keeps it inside the widget.
        const double inset = width / 2;
        painter.setPen(QPen(m_style.borderColor, width));
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                                radius - inset, radius - inset);
    }
}

}
