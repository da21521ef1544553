#include "settings/widgets/SettingsRow.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace lumiaro {

SettingsRow::SettingsRow(const char* objectName, QBoxLayout::Direction direction,
                         const QString& title, const QString& description, QWidget* parent)
    : QWidget(parent)
    , m_objectName(objectName)
    , m_layout(new QBoxLayout(direction, this))
    , m_title(new QLabel(title, this))
    , m_description(new QLabel(description, this))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool SettingsRow::setRowScale(double scale)
{
    if (!takeScale(scale))
        return false;
    setStyleSheet(settings::rowStyleSheet(m_objectName, scale));
    settings::styleRowTitle(m_title, scale);
    settings::styleRowDescription(m_description, scale);
    const int edge = margin();
    m_layout->setContentsMargins(edge, edge, edge, edge);
    return true;
}

bool SettingsRow::takeScale(double scale)
{
    if (scale <= 0)
        return false;
    m_scale = scale;
    return true;
}

int SettingsRow::margin() const
{
    return settings::px(16, m_scale, 4);
}

QBoxLayout* SettingsRow::makeTextColumn()
{
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    texts->addStretch();
    return texts;
}

int SettingsRow::titleLineHeight() const
{
    return QFontMetrics(m_title->font()).height();
}

int SettingsRow::descriptionHeight(int textWidth) const
{
    return settings::wrappedHeight(m_description, std::max(1, textWidth));
}

}
