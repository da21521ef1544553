/*
 * Paints the bubble's shape and holds the scale and separator that a derived bubble sets when it
 * lays itself out. The separator's coordinates are widget pixels, already scaled, and are drawn as
 * they stand.
 */
#include "commerce/views/BalanceBubbleFrame.h"

#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"

#include <QPainter>
#include <QPainterPath>

BalanceBubbleFrame::BalanceBubbleFrame(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    hide();
}

int BalanceBubbleFrame::px(double value) const
{
    return DesignScale::roundAway(value * m_scale);
}

void BalanceBubbleFrame::setSeparator(bool shown, int x1, int x2, int y)
{
    m_separatorShown = shown;
    m_x1 = x1;
    m_x2 = x2;
    m_y = y;
}

void BalanceBubbleFrame::collapse()
{
    setFixedSize(0, 0);
    hide();
}

void BalanceBubbleFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int arrow = px(kArrowHeight);
    const int radius = px(kRadius);
    const int half = px(kHalfArrow);
    // The box starts below the arrow. At scale 1 a frame of 200 by 106 has its box from y 6 to 106
    // and its tip through (95, 6), (100, 0) and (105, 6).
    const QRectF box(0, arrow, width(), height() - arrow);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    const double cx = box.center().x();
    QPainterPath tip;
    tip.moveTo(cx - half, arrow);
    tip.lineTo(cx, 0);
    tip.lineTo(cx + half, arrow);
    tip.closeSubpath();
    // United, the two shapes are filled once as one outline.
    path = path.united(tip);
    painter.fillPath(path, Palette::withAlpha(Palette::kBlack, kFill));
    if (m_separatorShown) {
        QPen pen(Palette::kShopBalanceBubbleRim, 1, Qt::DashLine);
        pen.setDashPattern({4, 3});
        painter.setPen(pen);
        painter.drawLine(m_x1, m_y, m_x2, m_y);
    }
}
