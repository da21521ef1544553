#include "settings/widgets/SettingsButtonItem.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"
#include "ui/style/FontManager.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kObjectName[] = "settingsButtonItem";

}

SettingsButtonItem::SettingsButtonItem(const QString& title, const QString& description,
                                       const QString& buttonText, QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_description(new QLabel(description, this))
    , m_button(new QPushButton(buttonText, this))
    , m_layout(new QHBoxLayout(this))
    , m_texts(new QVBoxLayout)
{
    setObjectName(kObjectName);
    setAttribute(Qt::WA_StyledBackground);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_button->setCursor(Qt::PointingHandCursor);

    m_texts->setContentsMargins(0, 0, 0, 0);
    m_texts->addStretch();
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_description);
    m_texts->addStretch();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addLayout(m_texts, 1);
    m_layout->addWidget(m_button, 0, Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, &SettingsButtonItem::buttonClicked);
    applyScale(1.0);
}

void SettingsButtonItem::applyScale(double scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    setStyleSheet(settings::rowStyleSheet(kObjectName, scale));
    const int margin = px(16, scale, 4);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(px(12, scale, 4));
    m_texts->setSpacing(px(4, scale, 1));
    settings::styleRowTitle(m_title, scale);
    settings::styleRowDescription(m_description, scale);
    m_button->setFixedSize(px(100, scale, 72), px(32, scale, 22));
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0, 0, 0, 0.10); border: none;  "
                       "border-radius: %1px; color: #333333; }QPushButton:hover { background: "
                       "rgba(0, 0, 0, 0.15); }QPushButton:pressed { background: rgba(0, 0, 0, "
                       "0.15); }")
            .arg(px(6, scale, 2)));
    m_button->setFont(FontManager::font(FontManager::Regular, px(15, scale, 10)));
    m_layout->invalidate();
}

int SettingsButtonItem::preferredHeight(int width) const
{
    const double s = m_scale;
    const int margin = px(16, s, 4);
    const int textWidth = width - 2 * margin - px(12, s, 4) - px(100, s, 72);
    const int texts = px(4, s, 1) + QFontMetrics(m_title->font()).height()
                      + settings::wrappedHeight(m_description, std::max(1, textWidth));
    return 2 * margin + std::max(texts, px(32, s, 22));
}

}
