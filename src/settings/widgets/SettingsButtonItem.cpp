#include "settings/widgets/SettingsButtonItem.h"

#include "settings/widgets/DesignPx.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QPushButton>

namespace lumiaro {

using settings::px;

SettingsButtonItem::SettingsButtonItem(const QString& title, const QString& description,
                                       const QString& buttonText, QWidget* parent)
    : SettingsRow("settingsButtonItem", QBoxLayout::LeftToRight, title, description, parent)
    , m_button(new QPushButton(buttonText, this))
    , m_texts(makeTextColumn())
{
    m_button->setCursor(Qt::PointingHandCursor);
    rowLayout()->addLayout(m_texts, 1);
    rowLayout()->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, &SettingsButtonItem::buttonClicked);
    applyScale(1.0);
}

void SettingsButtonItem::applyScale(double scale)
{
    if (!setRowScale(scale))
        return;
    rowLayout()->setSpacing(px(12, scale, 4));
    m_texts->setSpacing(px(4, scale, 1));
    m_button->setFixedSize(px(100, scale, 72), px(32, scale, 22));
    m_button->setStyleSheet(StyleSheet::greyButton(px(6, scale, 2)));
    m_button->setFont(FontManager::font(FontManager::Regular, px(15, scale, 10)));
    rowLayout()->invalidate();
}

int SettingsButtonItem::preferredHeight(int width) const
{
    const double s = scale();
    const int edge = margin();
    const int textWidth = width - 2 * edge - px(12, s, 4) - px(100, s, 72);
    const int texts = px(4, s, 1) + titleLineHeight() + descriptionHeight(textWidth);
    return 2 * edge + std::max(texts, px(32, s, 22));
}

}
