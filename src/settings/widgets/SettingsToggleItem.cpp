#include "settings/widgets/SettingsToggleItem.h"

#include "settings/widgets/DesignPx.h"
#include "ui/controls/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace lumiaro {

using settings::px;

SettingsToggleItem::SettingsToggleItem(const QString& title, const QString& description,
                                       QWidget* parent)
    : SettingsRow("settingsToggleItem", QBoxLayout::TopToBottom, title, description, parent)
    , m_switch(new ToggleSwitch(this))
    , m_spacer(new QSpacerItem(0, 0))
{
    descriptionLabel()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(titleLabel());
    titleRow->addStretch();
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    descriptionRow->setSpacing(0);
    descriptionRow->addWidget(descriptionLabel(), 1);
    descriptionRow->addSpacerItem(m_spacer);
    rowLayout()->addLayout(titleRow);
    rowLayout()->addLayout(descriptionRow);

    connect(m_switch, &ToggleSwitch::toggled, this, &SettingsToggleItem::toggled);
    applyScale(1.0);
}

void SettingsToggleItem::applyScale(double scale)
{
    if (!setRowScale(scale))
        return;
    rowLayout()->setSpacing(px(4, scale, 1));
    m_switch->setScale(scale);
    positionSwitch();
    m_spacer->changeSize(px(12, scale, 4) + px(48, scale, 16), 0, QSizePolicy::Fixed,
                         QSizePolicy::Minimum);
    rowLayout()->invalidate();
}

int SettingsToggleItem::preferredHeight(int width) const
{
    if (width < 1)
        return 0;
    const double s = scale();
    const int edge = margin();
    const int textWidth = width - 2 * edge - px(12, s, 4) - px(48, s, 16);
    const int titleHeight = std::max(px(24, s, 8), titleLineHeight());
    return px(4, s, 1) + 2 * edge + titleHeight + descriptionHeight(textWidth);
}

void SettingsToggleItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionSwitch();
}

void SettingsToggleItem::positionSwitch()
{
    const int x = width() - margin() - m_switch->width();
    const int y = (height() - m_switch->height()) / 2;
    m_switch->move(std::max(0, x), std::max(0, y));
}

}
