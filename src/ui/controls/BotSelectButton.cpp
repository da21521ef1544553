#include "ui/controls/BotSelectButton.h"

BotSelectButton::BotSelectButton(QWidget* parent)
    : BotHoverButton(parent)
{
}

void BotSelectButton::setSelected(bool selected)
{
    m_selected = selected;
    applyIcon();
}

void BotSelectButton::setNormalIcon(const QIcon& icon)
{
    m_normalIcon = icon;
    applyIcon();
}

void BotSelectButton::setSelectedIcon(const QIcon& icon)
{
    m_selectedIcon = icon;
    applyIcon();
}

void BotSelectButton::applyIcon()
{
    setIcon(m_selected && !m_selectedIcon.isNull() ? m_selectedIcon : m_normalIcon);
}
