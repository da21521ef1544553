#include "settings/widgets/SettingsLinkItem.h"

#include "settings/widgets/DesignPx.h"

#include <QHBoxLayout>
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
    : SettingsRow("settingsLinkItem", title, description, parent)
    , m_arrow(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
    , m_texts(makeTextColumn())
{
    setCursor(Qt::PointingHandCursor);
    m_arrow->setAlignment(Qt::AlignCenter);
    m_arrow->setStyleSheet(QStringLiteral("background: transparent;"));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addLayout(m_texts, 1);
    m_layout->addStretch();
    m_layout->addWidget(m_arrow, 0, Qt::AlignVCenter);
    applyScale(1.0);
}

void SettingsLinkItem::applyScale(double scale)
{
    if (!setRowScale(scale))
        return;
    const int edge = margin();
    m_layout->setContentsMargins(edge, edge, edge, edge);
    m_layout->setSpacing(px(2, scale, 1));
    m_texts->setSpacing(px(4, scale, 1));
    const int side = px(20, scale, 8);
    m_arrow->setFixedSize(side, side);
    const QPixmap arrow(kArrowImage);
    m_arrow->setPixmap(
        arrow.isNull() ? QPixmap()
                       : arrow.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_layout->invalidate();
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
