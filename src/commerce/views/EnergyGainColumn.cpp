#include "commerce/views/EnergyGainColumn.h"

#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/style/FontManager.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_ex_input_bg.png");

}

EnergyGainColumn::EnergyGainColumn(QWidget* section)
    : m_badge(EnergyExchangeLook::badge(tokenBadgeToken()))
{
    m_header = new QWidget(section);
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    m_headerLayout = new QHBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_title = EnergyExchangeLook::clearLabel(QStringLiteral("兑换能量"), m_header);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_validity = EnergyExchangeLook::clearLabel({}, m_header);
    m_validity->hide();
    m_headerLayout->addWidget(m_title);
    m_headerLayout->addStretch();
    m_headerLayout->addWidget(m_validity);
    m_headerBadge = EnergyExchangeLook::clearLabel({}, m_header);

    m_box = EnergyExchangeLook::pictureLabel(kBoxBg, section);
    m_amount = EnergyExchangeLook::clearLabel(QStringLiteral("0"), m_box);
    m_amount->setObjectName(QStringLiteral("energyAmount"));
    m_amount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_boxBadge = EnergyExchangeLook::clearLabel({}, m_box);
}

void EnergyGainColumn::setEnergy(qint64 energy)
{
    m_amount->setText(QString::number(energy));
}

void EnergyGainColumn::setValidity(const QString& validity)
{
    m_validity->setText(validity);
    m_validity->setVisible(!validity.isEmpty());
}

void EnergyGainColumn::relayout(const EnergyExchangeLook& look, int top, int arrowX, int arrowY,
                                int arrowSide)
{
    const auto r = [&look](double value) { return look.r(value); };
    m_header->setGeometry(r(658), top, r(498), r(36));
    m_headerLayout->setContentsMargins(r(42), 0, 0, 0);
    m_headerLayout->setSpacing(r(8));
    const int headerBadge = r(32);
    m_headerBadge->setGeometry(r(2), (r(36) - headerBadge) / 2, headerBadge, headerBadge);
    if (look.stylePass) {
        EnergyExchangeLook::setScaledPixmap(m_headerBadge, m_badge, headerBadge);
        const int px = std::max(r(19), 10);
        for (QLabel* label : {m_title, m_validity}) {
            label->setFont(FontManager::font(FontManager::Medium, px));
            label->setStyleSheet(ShopStyle::energyCreamText(px));
        }
    }

    m_box->setGeometry(arrowX + arrowSide + r(35), arrowY + (arrowSide - r(93)) / 2, r(511), r(93));
    const int badge = r(32);
    const int badgeX = r(511) - r(24) - badge;
    const int amountTop = (r(93) - r(80)) / 2;
    m_amount->setGeometry(r(25), amountTop, badgeX - r(4) - r(25), r(80));
    if (look.stylePass) {
        const int px = std::max(r(37), 14);
        m_amount->setFont(FontManager::font(FontManager::Bold, px));
        m_amount->setStyleSheet(ShopStyle::energyGoldText(px));
    }
    m_boxBadge->setFixedSize(badge, badge);
    m_boxBadge->move(badgeX, amountTop + (r(80) - badge) / 2);
    if (look.stylePass)
        EnergyExchangeLook::setScaledPixmap(m_boxBadge, m_badge, badge);
}
