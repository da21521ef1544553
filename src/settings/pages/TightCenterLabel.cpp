#include "settings/pages/TightCenterLabel.h"

#include <QFontMetricsF>
#include <QPainter>

namespace lumiaro {

TightCenterLabel::TightCenterLabel(const QColor& colour, QWidget* parent)
    : QLabel(parent)
    , m_colour(colour)
{
}

void TightCenterLabel::paintEvent(QPaintEvent*)
{
    if (text().isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_colour);
    const QRectF tight = QFontMetricsF(font()).tightBoundingRect(text());
    painter.drawText(QPointF(0, height() / 2.0 - tight.center().y()), text());
}

}
