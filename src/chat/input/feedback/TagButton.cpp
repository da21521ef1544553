#include "chat/input/feedback/TagButton.h"

#include <QPainter>

namespace lumiaro {

namespace {

constexpr double kOuterRadius = 4;
constexpr double kInnerRadius = 3;
const QColor kCheckedRim(204, 10, 10);
const QColor kCheckedFill(255, 230, 223);
const QColor kCheckedText(0xFF, 0x00, 0x00);
const QColor kUncheckedFill(240, 235, 227);
const QColor kUncheckedText(0x33, 0x33, 0x33);

}

void TagButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF area = rect();
    if (isChecked()) {
        painter.setBrush(kCheckedRim);
        painter.drawRoundedRect(area, kOuterRadius, kOuterRadius);
        painter.setBrush(kCheckedFill);
        painter.drawRoundedRect(area.adjusted(1, 1, -1, -1), kInnerRadius, kInnerRadius);
        painter.setPen(kCheckedText);
    } else {
        painter.setBrush(kUncheckedFill);
        painter.drawRoundedRect(area, kOuterRadius, kOuterRadius);
        painter.setPen(kUncheckedText);
    }
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}
