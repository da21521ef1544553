/*
 * Draws the label's text with a pen whose brush is a gradient; QLabel's own painting is not
 * called, so a frame, pixmap or rich text would not show.
 */
#include "chat/mainpage/games/GradientTextLabel.h"

#include <QLinearGradient>
#include <QPainter>

namespace lumiaro {

GradientTextLabel::GradientTextLabel(const QString& text, QWidget* parent, QColor top,
                                     QColor bottom)
    : QLabel(text, parent)
    , m_top(std::move(top))
    , m_bottom(std::move(bottom))
{
}

void GradientTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font());
    // The gradient spans the label's height, not the glyphs.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, m_top);
    gradient.setColorAt(1, m_bottom);
    painter.setPen(QPen(QBrush(gradient), 1));
    painter.drawText(rect(), int(alignment()), text());
}

}
