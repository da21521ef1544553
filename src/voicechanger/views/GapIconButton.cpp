/*
 * Draws a push button whose icon and text are centred as one group with a chosen gap. The style
 * paints the bevel alone, and paintEvent places icon and text itself. sizeHint and paintEvent
 * share contentWidth, so the space asked for matches the space drawn.
 */
#include "voicechanger/views/GapIconButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace lumiaro {

GapIconButton::GapIconButton(QWidget* parent)
    : QPushButton(parent)
{
}

void GapIconButton::setIconTextGap(int pixels)
{
    if (pixels == gap_)
        return;
    gap_ = pixels;
    // The gap is part of the size hint, so layouts must ask for it again.
    updateGeometry();
    update();
}

QSize GapIconButton::shownIconSize() const
{
    return icon().isNull() ? QSize() : iconSize();
}

int GapIconButton::contentWidth() const
{
    const int iconWidth = shownIconSize().width();
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // The gap counts when both icon and text are there; an icon alone is centred without it.
    const int gap = iconWidth > 0 && textWidth > 0 ? gap_ : 0;
    return iconWidth + gap + textWidth;
}

QSize GapIconButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QSize content(contentWidth(), std::max(shownIconSize().height(), fontMetrics().height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void GapIconButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed button moves its content by the style's own shift.
    const int shift =
        isDown() ? style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this) : 0;
    int x = area.x() + (area.width() - contentWidth()) / 2 + shift;
    const QSize iconSide = shownIconSize();
    if (iconSide.isValid()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        const QPixmap pixmap =
            icon().pixmap(iconSide, devicePixelRatio(), mode, isChecked() ? QIcon::On : QIcon::Off);
        painter.drawPixmap(
            QRect(QPoint(x, area.y() + (area.height() - iconSide.height()) / 2), iconSide), pixmap);
        x += iconSide.width() + (text().isEmpty() ? 0 : gap_);
    }
    if (!text().isEmpty()) {
        // QRect::right() is the last pixel inside the area, hence the + 1 for a width that reaches
        // the edge.
        const QRect textArea(x, area.y(), area.right() + 1 - x, area.height());
        painter.drawItemText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                             option.palette, isEnabled(), text(), QPalette::ButtonText);
    }
}

}
