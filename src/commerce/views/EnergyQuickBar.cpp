/*
 * Offers preset coin amounts as buttons and reports clicks as signals, without changing the
 * selection itself. setAmounts() creates the buttons, relayout() gives them their places and
 * restyle() their look, so new buttons need both calls after it. Each button carries its amount in
 * the "_amt" property, which is how restyle() matches it against the selection.
 */
#include "commerce/views/EnergyQuickBar.h"

#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "commerce/views/ShopStyle.h"
#include "ui/style/FontManager.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>

namespace {

const QString kNormal = QStringLiteral(":/Lumiaro/resources/commerce_energy_quick_btn_normal.png");
const QString kSelected =
    QStringLiteral(":/Lumiaro/resources/commerce_energy_quick_btn_selected.png");
constexpr double kUnaffordableOpacity = 0.5;

}

EnergyQuickBar::EnergyQuickBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quickSelectBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_title = EnergyExchangeLook::clearLabel(QStringLiteral("快捷选择"), this);
}

void EnergyQuickBar::setAmounts(const QList<int>& amounts, const EnergyExchangeSelection& selection)
{
    // Deletes the old buttons at once, so a slot of picked() or allPicked() must not call this
    // directly: the clicked button is still sending.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (int amount : amounts) {
        // A negative count passes every balance check and would order a negative exchange.
        if (amount < 0)
            continue;
        auto* button = new QPushButton(QString::number(amount), this);
        button->setProperty("_amt", amount);
        // A child added to a parent that is already visible stays hidden until shown.
        button->show();
        // With a balance of 50, the amount 50 can be clicked and 100 is disabled, faded and left
        // unconnected.
        if (!selection.affords(amount)) {
            button->setEnabled(false);
            button->setStyleSheet(ShopStyle::energyQuickUnaffordable());
            auto* effect = new QGraphicsOpacityEffect(button);
            effect->setOpacity(kUnaffordableOpacity);
            // The button takes ownership of the effect, which is deleted with it.
            button->setGraphicsEffect(effect);
        } else {
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this, [this, amount] { emit picked(amount); });
        }
        m_buttons.append(button);
    }
    auto* all = new QPushButton(QStringLiteral("全部"), this);
    all->setCursor(Qt::PointingHandCursor);
    // The balance as it is now; after a change the buttons must be made again.
    all->setProperty("_amt", selection.balance());
    all->show();
    connect(all, &QPushButton::clicked, this, &EnergyQuickBar::allPicked);
    m_buttons.append(all);
}

void EnergyQuickBar::relayout(const EnergyExchangeLook& look)
{
    const int px = std::max(look.r(19), 10);
    if (look.stylePass) {
        m_title->setFont(FontManager::font(FontManager::Medium, px));
        m_title->setStyleSheet(ShopStyle::energyQuickTitle(px));
    }
    m_title->adjustSize();
    m_title->move(look.r(33), (look.r(80) - m_title->height()) / 2);
    int x = look.r(142);
    for (QPushButton* button : std::as_const(m_buttons)) {
        button->setGeometry(x, (look.r(80) - look.r(38)) / 2, look.r(80), look.r(38));
        // A step is 80 wide plus a gap of 20: at scale 1 the buttons start at 142, 242, 342.
        x += look.r(80) + look.r(20);
        if (look.stylePass)
            button->setFont(FontManager::font(FontManager::Medium, px));
    }
}

void EnergyQuickBar::restyle(const EnergyExchangeLook& look,
                             const EnergyExchangeSelection& selection, bool hasText)
{
    const int radius = std::max(look.r(6), 2);
    const int px = std::max(look.r(19), 10);
    for (QPushButton* button : std::as_const(m_buttons)) {
        // Two buttons can be chosen together: with a balance of 50 selected, both a preset of 50
        // and "全部" match. Without text none is.
        const bool selected = selection.isSelected(button->property("_amt").toInt(), hasText);
        // Replaces the style of disabled buttons too; their fading stays, as it comes from the
        // effect.
        button->setStyleSheet(
            ShopStyle::energyQuickButton(selected ? kSelected : kNormal, radius, selected, px));
    }
}
