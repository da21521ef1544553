/*
 * Paints a check box as one of two pictures, chosen by the checked state, and draws nothing while
 * that picture is null.
 */
#include "login/HiDpiCheckBox.h"

#include <QPainter>

HiDpiCheckBox::HiDpiCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

void HiDpiCheckBox::setPixmaps(const QPixmap& unchecked, const QPixmap& checked)
{
    m_unchecked = unchecked;
    m_checked = checked;
    update();
}

void HiDpiCheckBox::paintEvent(QPaintEvent*)
{
    const QPixmap& pixmap = isChecked() ? m_checked : m_unchecked;
    if (pixmap.isNull())
        return;
    // Pixmap sizes are in device pixels: 40 wide at ratio 2 covers 20 units, so drawing starts 10
    // left of the centre.
    const double ratio = pixmap.devicePixelRatio();
    const QPointF topLeft(width() / 2.0 - pixmap.width() / (2 * ratio),
                          height() / 2.0 - pixmap.height() / (2 * ratio));
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(topLeft, pixmap);
}

bool HiDpiCheckBox::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}
