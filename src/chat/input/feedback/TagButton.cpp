/*
 * Paints the button entirely by itself, without calling the base class, so the checked state is
 * the only one that changes its look; hovering, pressing or disabling it does not.
 */
#include "chat/input/feedback/TagButton.h"

#include "ui/style/Palette.h"

#include <QPainter>

namespace lumiaro {

namespace {

constexpr double kOuterRadius = 4;
constexpr double kInnerRadius = 3;
const QColor kCheckedRim = Palette::kTagCheckedRim;
const QColor kCheckedFill = Palette::kTagCheckedFill;
const QColor kCheckedText = Palette::kTagCheckedText;
const QColor kUncheckedFill = Palette::kTagFill;
const QColor kUncheckedText = Palette::kInk;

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
        // The rim is the ring that this smaller fill leaves visible: an 80 by 24 button gets a 78
        // by 22 fill, one pixel in on each side.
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
