/*
 * Shows an energy number in a box beside the exchange arrow, under a header with an optional
 * validity text. The constructor only creates the widgets; their places and fonts come from
 * relayout(), which must run before the column looks right and again when the scale changes.
 * Fonts, style sheets and the badge picture are renewed only in a style pass, while geometry is
 * set on each call.
 */
#include "commerce/views/EnergyGainColumn.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/style/FontManager.h"

#include <QLabel>

namespace {

const QString kBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_ex_input_bg.png");

}

// m_outline must stay declared before m_validity, which is initialised from its first trailing
// label.
EnergyGainColumn::EnergyGainColumn(QWidget* section)
    : m_outline(EnergyExchangeLook::columnOutline(section, QStringLiteral("兑换能量"), {QString()},
                                                  kBoxBg))
    , m_validity(m_outline.trailing.front())
    , m_badge(EnergyExchangeLook::badge(tokenBadgeToken()))
{
    m_validity->hide();
    m_amount = EnergyExchangeLook::clearLabel(QStringLiteral("0"), m_outline.box);
    m_amount->setObjectName(QStringLiteral("energyAmount"));
    m_amount->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_boxBadge = EnergyExchangeLook::clearLabel({}, m_outline.box);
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
    m_outline.placeHeader(look, r(658), top, m_badge, {m_outline.title, m_validity});

    // The box is centred on the arrow's middle, whatever the arrow's size.
    m_outline.box->setGeometry(arrowX + arrowSide + r(35), arrowY + (arrowSide - r(93)) / 2, r(511),
                               r(93));
    const int badge = r(32);
    // Laid out from the right edge: at scale 1 the badge starts at 511 - 24 - 32 = 455, and the
    // amount runs from 25 to 451, 4 pixels short of it.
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
