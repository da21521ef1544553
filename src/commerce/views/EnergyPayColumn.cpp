/*
 * Holds the coin amount field of the exchange, a plain text edit with a separate label over it as
 * placeholder. relayout() derives the box from the arrow's position and stores the sizes that
 * restyleEdit() needs, so the latter can also be called alone, for instance after the text
 * changed. What is typed is not checked here; the edit is handed out through edit() for that.
 */
#include "commerce/views/EnergyPayColumn.h"

#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/style/FontManager.h"

#include <QLabel>
#include <QTextEdit>

namespace {

const QString kBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_pay_input_bg.png");

}

// The initialisers read m_outline, so it must stay the first member, and the order of the two
// trailing strings decides which label is the title and which the number.
EnergyPayColumn::EnergyPayColumn(QWidget* section)
    : m_outline(EnergyExchangeLook::columnOutline(section, QStringLiteral("支付星币"),
                                                  {QStringLiteral("余额"), QStringLiteral("0")},
                                                  kBoxBg))
    , m_balanceTitle(m_outline.trailing.at(0))
    , m_balance(m_outline.trailing.at(1))
    , m_badge(EnergyExchangeLook::badge(coinBadgeToken()))
{
    m_balance->setObjectName(QStringLiteral("balanceNumber"));
    m_edit = new QTextEdit(m_outline.box);
    m_edit->setObjectName(QStringLiteral("payAmountEdit"));
    // Pasted text loses its formatting, so the amount keeps the one font set here.
    m_edit->setAcceptRichText(false);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    m_edit->setTabChangesFocus(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->document()->setDocumentMargin(0);
    m_placeholder = EnergyExchangeLook::clearLabel({}, m_outline.box);
    m_placeholder->setObjectName(QStringLiteral("amountPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label covers the edit; without this it would take the clicks meant to place the cursor.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_boxBadge = EnergyExchangeLook::clearLabel({}, m_outline.box);
}

void EnergyPayColumn::setBalance(int coins)
{
    m_balance->setText(QString::number(coins));
}

void EnergyPayColumn::setPlaceholder(const QString& text)
{
    m_placeholder->setText(text);
}

void EnergyPayColumn::restyleEdit()
{
    const QFont font = FontManager::font(FontManager::Bold, m_amountFontPx);
    m_edit->setFont(font);
    const int textHeight = QFontMetrics(font).height();
    // Centres the line by top padding: a height of 80 and a 44 pixel font give 18. A font taller
    // than the edit gives 0, not a negative padding.
    m_edit->setStyleSheet(
        ShopStyle::energyAmountEdit(m_amountFontPx, std::max((m_editHeight - textHeight) / 2, 0)));
    // The placeholder's visibility changes only here, so this must run after the text becomes
    // empty or stops being so.
    m_placeholder->setVisible(m_edit->toPlainText().isEmpty());
}

void EnergyPayColumn::relayout(const EnergyExchangeLook& look, int left, int top, int arrowX,
                               int arrowY, int arrowSide)
{
    const auto r = [&look](double value) { return look.r(value); };
    const int headerPx =
        m_outline.placeHeader(look, left, top, m_badge, {m_outline.title, m_balanceTitle});
    if (look.stylePass) {
        // The number is left out of placeHeader()'s labels because it has its own gold style, but
        // it takes the header's font size.
        m_balance->setFont(FontManager::font(FontManager::Bold, headerPx));
        m_balance->setStyleSheet(ShopStyle::energyGoldText(headerPx));
    }

    const int boxWidth = r(511);
    const int boxHeight = r(93);
    // Mirrors the gain column: the box's right edge lies 35 design pixels left of the arrow.
    m_outline.box->setGeometry(arrowX - r(35) - boxWidth, arrowY + (arrowSide - boxHeight) / 2,
                               boxWidth, boxHeight);
    // Stored before restyleEdit() below, which reads the height and the font size.
    m_editHeight = r(80);
    m_amountFontPx = std::max(r(37), 14);
    m_placeholderFontPx = std::max(r(20), 10);
    const int editTop = (boxHeight - m_editHeight) / 2;
    const int badge = r(32);
    const int badgeX = boxWidth - r(24) - badge;

    m_edit->document()->setDocumentMargin(0);
    // Shared by edit and placeholder, so the hint stands where the digits will appear.
    const QRect editRect(r(25), editTop, badgeX - r(4) - r(25), m_editHeight);
    m_edit->setGeometry(editRect);
    m_placeholder->setGeometry(editRect);
    if (look.stylePass) {
        restyleEdit();
        m_placeholder->setFont(FontManager::font(FontManager::Medium, m_placeholderFontPx));
        m_placeholder->setStyleSheet(ShopStyle::energyAmountPlaceholder(m_placeholderFontPx));
    }
    m_boxBadge->setFixedSize(badge, badge);
    m_boxBadge->move(badgeX, editTop + (m_editHeight - badge) / 2);
    if (look.stylePass)
        EnergyExchangeLook::setScaledPixmap(m_boxBadge, m_badge, badge);
}
