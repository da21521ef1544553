/*
 * Draws one picture centred at its logical size, or nothing while none is set.
 */
#include "login/HiDpiInputBackground.h"

#include <QPainter>

HiDpiInputBackground::HiDpiInputBackground(QWidget* parent)
    : QWidget(parent)
{
}

void HiDpiInputBackground::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void HiDpiInputBackground::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull())
        return;
    // Pixmap sizes are in device pixels: 600 wide at ratio 2 covers 300, leaving 10 on each side
    // of a 320-wide widget.
    const double ratio = m_pixmap.devicePixelRatio();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF((width() - m_pixmap.width() / ratio) * 0.5,
                               (height() - m_pixmap.height() / ratio) * 0.5),
                       m_pixmap);
}
