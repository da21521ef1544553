#include "settings/pages/GenderComboButton.h"
#include "ui/style/Palette.h"

#include <QPainter>

#include <cmath>

namespace lumiaro {

GenderComboButton::GenderComboButton(QWidget* parent)
    : QPushButton(parent)
{
}

void GenderComboButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double ratio = std::max(1.0, devicePixelRatioF());
    const auto snap = [ratio](double edge) { return std::round(edge * ratio) / ratio; };
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF snapped(QPointF(snap(box.left()), snap(box.top())),
                         QPointF(snap(box.right()), snap(box.bottom())));
    QPen pen(Palette::kSettingsGenderRim, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.setBrush(Palette::kWhite);
    const double radius = property("comboRadius").toInt();
    painter.drawRoundedRect(snapped, radius, radius);
}

}
