#include "settings/pages/SettingsMicKeyRow.h"

#include "settings/widgets/DesignPx.h"
#include "settings/widgets/SettingsRowStyle.h"
#include "settings/widgets/SettingsShortcutItem.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lumiaro {

using settings::px;

SettingsMicKeyRow::SettingsMicKeyRow(settings::SettingsHost& host, const game::GameCardData& card,
                                     const QString& displayName, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_gameId(card.gameId)
    , m_icon(new QLabel)
    , m_name(new QLabel(displayName))
    , m_keyContainer(new QWidget)
    , m_layout(new QHBoxLayout(this))
    , m_leftLayout(nullptr)
    , m_keyLayout(new QHBoxLayout(m_keyContainer))
{
    setObjectName(QStringLiteral("micKeyRow"));
    setAttribute(Qt::WA_StyledBackground);
    m_layout->setSpacing(0);
    auto* left = new QWidget;
    left->setStyleSheet(StyleSheet::frameless());
    m_leftLayout = new QHBoxLayout(left);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setStyleSheet(StyleSheet::clear());
    m_icon->hide();
    m_name->setStyleSheet(settings::rowNameStyleSheet());
    m_name->setWordWrap(true);
    m_leftLayout->addWidget(m_icon);
    m_leftLayout->addWidget(m_name, 1, Qt::AlignVCenter);
    m_keyContainer->setStyleSheet(StyleSheet::clear());
    m_keyLayout->setContentsMargins(0, 0, 0, 0);
    m_keyLayout->addStretch();
    m_layout->addWidget(left, 1, Qt::AlignVCenter);
    m_layout->addWidget(m_keyContainer, 0, Qt::AlignVCenter);
    restyle();
}

void SettingsMicKeyRow::restyle()
{
    const double s = m_scale;
    setStyleSheet(StyleSheet::card(Palette::kSettingsRowBg, px(8, s, 2), "QWidget#micKeyRow"));
    m_layout->setContentsMargins(px(28, s, 4), px(10, s, 4), px(28, s, 4), px(10, s, 4));
    m_layout->setSpacing(px(12, s, 4));
    const int icon = px(40, s, 8);
    m_icon->setFixedSize(icon, icon);
    m_leftLayout->setSpacing(px(8, s, 1));
    QFont font = FontManager::font(FontManager::Medium, px(18, s, 10));
    font.setLetterSpacing(QFont::AbsoluteSpacing, px(0.9, s));
    m_name->setFont(font);
    m_keyLayout->setSpacing(px(14, s, 0));
}

void SettingsMicKeyRow::applyScale(double scale)
{
    if (scale <= 0)
        return;
    m_scale = scale;
    restyle();
    for (SettingsShortcutItem* field : std::as_const(m_slots))
        field->applyScale(scale);
}

void SettingsMicKeyRow::setKeys(const QList<GameMicKey>& keys)
{
    while (QLayoutItem* item = m_keyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_slots.clear();
    m_keyLayout->addStretch();
    for (int i = 0; i < keys.size(); ++i) {
        auto* field = new SettingsShortcutItem(m_host, {}, {}, m_keyContainer);
        field->setCompact(true);
        field->setEmbedded(true);
        field->setAllowBareKeys(true);
        field->setAllowMouseSideButtons(true);
        field->applyScale(m_scale);
        if (keys[i].kind != GameMicKey::Kind::Keyboard)
            field->setMouseSideKind(int(keys[i].kind));
        else
            field->setKeySequence(keys[i].sequence);
        connect(field, &SettingsShortcutItem::keySequenceChanged, this,
                [this, i](const QKeySequence& sequence) {
                    emit slotChanged(m_gameId, i, {sequence, GameMicKey::Kind::Keyboard});
                });
        connect(field, &SettingsShortcutItem::mouseSideButtonChanged, this, [this, i](int button) {
            const auto kind =
                button == 1 || button == 2 ? GameMicKey::Kind(button) : GameMicKey::Kind::Keyboard;
            emit slotChanged(m_gameId, i, {{}, kind});
        });
        connect(field, &SettingsShortcutItem::keySequenceCleared, this,
                [this, i] { emit slotChanged(m_gameId, i, GameMicKey{}); });
        m_keyLayout->addWidget(field, 0, Qt::AlignVCenter);
        m_slots.append(field);
    }
    restyle();
}

}
