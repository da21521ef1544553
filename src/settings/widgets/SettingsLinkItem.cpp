#include "settings/widgets/SettingsLinkItem.h"

#include "settings/widgets/DesignPx.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace lumiaro {

using settings::px;

namespace {

const QString kArrowImage = QStringLiteral(":/Lumiaro/resources/setting_more.png");

}

SettingsLinkItem::SettingsLinkItem(const QString& title, const QString& description,
                                   QWidget* parent)
    : SettingsRow("settingsLinkItem", QBoxLayout::LeftToRight, title, description, parent)
    , m_arrow(new QLabel(this))
    , m_texts(makeTextColumn())
{
    setCursor(Qt::PointingHandCursor);
    m_arrow->setAlignment(Qt::AlignCenter);
    m_arrow->setStyleSheet(StyleSheet::clear());

    rowLayout()->addLayout(m_texts, 1);
    rowLayout()->addStretch();
    rowLayout()->addWidget(m_arrow, 0, Qt::AlignVCenter);
    applyScale(1.0);
}

void SettingsLinkItem::applyScale(double scale)
{
    if (!setRowScale(scale))
        return;
    rowLayout()->setSpacing(px(2, scale, 1));
    m_texts->setSpacing(px(4, scale, 1));
    const int side = px(20, scale, 8);
    m_arrow->setFixedSize(side, side);
    const QPixmap arrow(kArrowImage);
    m_arrow->setPixmap(
        arrow.isNull() ? QPixmap()
                       : arrow.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    rowLayout()->invalidate();
}

int SettingsLinkItem::preferredHeight(int width) const
{
    const double s = scale();
    const int edge = margin();
    const int textWidth = width - 2 * edge - px(2, s, 1) - px(20, s, 8);
    return px(4, s, 1) + 2 * edge + titleLineHeight() + descriptionHeight(textWidth);
}

void SettingsLinkItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

}
