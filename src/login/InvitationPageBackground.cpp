/*
 * Paints a rounded card and two dividers from fixed design coordinates, working out the scale anew
 * on each paint.
 */
#include "login/InvitationPageBackground.h"

#include "ui/style/Palette.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr double kDesignWidth = 1920.0;
constexpr QRectF kGuideCard{1081, 412.42, 520, 221.89};
constexpr double kGuideCardRadius = 12;
constexpr QRectF kHalvesDivider{959.25, 354.77, 1.5, 369.88};
constexpr QRectF kStepsDivider{1345.66, 499.23, 0.88, 105.16};
constexpr int kDividerAlpha = 128;
constexpr int kStepsDividerAlpha = 77;

}

InvitationPageBackground::InvitationPageBackground(QWidget* parent)
    : QWidget(parent)
{
}

void InvitationPageBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The width alone sets the scale for both axes, so shapes keep their proportions: at 960 wide,
    // k is 0.5 and the card's left edge lands at 540.5.
    const double k = width() / kDesignWidth;
    painter.scale(k, k);
    painter.setPen(Qt::NoPen);

    painter.setBrush(Palette::kInvitationGlow);
    painter.drawRoundedRect(kGuideCard, kGuideCardRadius, kGuideCardRadius);

    // The gradient is given in the same design coordinates as the divider it fills, and peaks at
    // 0.52 of its height, near y = 547.
    QLinearGradient fade(0, kHalvesDivider.top(), 0, kHalvesDivider.bottom());
    const QColor clearWhite = Palette::withAlpha(Palette::kWhite, 0);
    fade.setColorAt(0, clearWhite);
    fade.setColorAt(0.52, Palette::withAlpha(Palette::kWhite, kDividerAlpha));
    fade.setColorAt(1, clearWhite);
    painter.fillRect(kHalvesDivider, fade);

    painter.fillRect(kStepsDivider, Palette::withAlpha(Palette::kWhite, kStepsDividerAlpha));
}
