#include "settings/widgets/SettingsToggleItem.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"
#include "ui/controls/ToggleSwitch.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kObjectName[] = "settingsToggleItem";

}

SettingsToggleItem::SettingsToggleItem(const QString& title, const QString& description,
                                       QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_description(new QLabel(description, this))
    , m_switch(new ToggleSwitch(this))
    , m_layout(new QVBoxLayout(this))
    , m_spacer(new QSpacerItem(0, 0))
{
    setObjectName(kObjectName);
    setAttribute(Qt::WA_StyledBackground);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    auto* descriptionRow = new QHBoxLayout;
    descriptionRow->setContentsMargins(0, 0, 0, 0);
    descriptionRow->setSpacing(0);
    descriptionRow->addWidget(m_description, 1);
    descriptionRow->addSpacerItem(m_spacer);
    m_layout->addLayout(titleRow);
    m_layout->addLayout(descriptionRow);

    connect(m_switch, &ToggleSwitch::toggled, this, &SettingsToggleItem::toggled);
    applyScale(1.0);
}

void SettingsToggleItem::applyScale(double scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    setStyleSheet(settings::rowStyleSheet(kObjectName, scale));
    const int margin = px(16, scale, 4);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(px(4, scale, 1));
    settings::styleRowTitle(m_title, scale);
    settings::styleRowDescription(m_description, scale);
    m_switch->setScale(scale);
    positionSwitch();
    m_spacer->changeSize(px(12, scale, 4) + px(48, scale, 16), 0, QSizePolicy::Fixed,
                         QSizePolicy::Minimum);
    m_layout->invalidate();
}

int SettingsToggleItem::preferredHeight(int width) const
{
    if (width < 1)
        return 0;
    const double s = m_scale;
    const int margin = px(16, s, 4);
    const int textWidth = width - 2 * margin - px(12, s, 4) - px(48, s, 16);
    const int titleHeight = std::max(px(24, s, 8), QFontMetrics(m_title->font()).height());
    return px(4, s, 1) + 2 * margin + titleHeight
           + settings::wrappedHeight(m_description, std::max(1, textWidth));
}

void SettingsToggleItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    positionSwitch();
}

void SettingsToggleItem::positionSwitch()
{
    const int x = width() - px(16, m_scale, 4) - m_switch->width();
    const int y = (height() - m_switch->height()) / 2;
    m_switch->move(std::max(0, x), std::max(0, y));
}

}
