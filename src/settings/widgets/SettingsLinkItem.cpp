#include "settings/widgets/SettingsLinkItem.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kObjectName[] = "settingsLinkItem";
const QString kArrowImage = QStringLiteral(":/Lumiaro/resources/setting_more.png");

}

SettingsLinkItem::SettingsLinkItem(const QString& title, const QString& description,
                                   QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(title, this))
    , m_description(new QLabel(description, this))
    , m_arrow(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
    , m_texts(new QVBoxLayout)
{
    setObjectName(kObjectName);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_arrow->setAlignment(Qt::AlignCenter);
    m_arrow->setStyleSheet(QStringLiteral("background: transparent;"));

    m_texts->setContentsMargins(0, 0, 0, 0);
    m_texts->addStretch();
    m_texts->addWidget(m_title);
    m_texts->addWidget(m_description);
    m_texts->addStretch();
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addLayout(m_texts, 1);
    m_layout->addStretch();
    m_layout->addWidget(m_arrow, 0, Qt::AlignVCenter);
    applyScale(1.0);
}

void SettingsLinkItem::applyScale(double scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    setStyleSheet(settings::rowStyleSheet(kObjectName, scale));
    const int margin = px(16, scale, 4);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(px(2, scale, 1));
    m_texts->setSpacing(px(4, scale, 1));
    settings::styleRowTitle(m_title, scale);
    settings::styleRowDescription(m_description, scale);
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
    const double s = m_scale;
    const int margin = px(16, s, 4);
    const int textWidth = width - 2 * margin - px(2, s, 1) - px(20, s, 8);
    return px(4, s, 1) + 2 * margin + QFontMetrics(m_title->font()).height()
           + settings::wrappedHeight(m_description, std::max(1, textWidth));
}

void SettingsLinkItem::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit clicked();
}

}
