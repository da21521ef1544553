#include "commerce/views/EnergyPayColumn.h"

#include "commerce/views/EnergyExchangeLook.h"
#include "commerce/views/ShopStyle.h"
#include "ui/icons/MembershipBadges.h"
#include "ui/style/FontManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>

namespace {

const QString kBoxBg = QStringLiteral(":/Lumiaro/resources/commerce_energy_pay_input_bg.png");

}

EnergyPayColumn::EnergyPayColumn(QWidget* section)
    : m_badge(EnergyExchangeLook::badge(coinBadgeToken()))
{
    m_header = new QWidget(section);
    m_header->setAttribute(Qt::WA_TranslucentBackground);
    m_headerLayout = new QHBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout->setSpacing(0);
    m_title = EnergyExchangeLook::clearLabel(QStringLiteral("支付星币"), m_header);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_balanceTitle = EnergyExchangeLook::clearLabel(QStringLiteral("余额"), m_header);
    m_balance = EnergyExchangeLook::clearLabel(QStringLiteral("0"), m_header);
    m_balance->setObjectName(QStringLiteral("balanceNumber"));
    m_headerLayout->addWidget(m_title);
    m_headerLayout->addStretch();
    m_headerLayout->addWidget(m_balanceTitle);
    m_headerLayout->addWidget(m_balance);
    m_headerBadge = EnergyExchangeLook::clearLabel({}, m_header);

    m_box = EnergyExchangeLook::pictureLabel(kBoxBg, section);
    m_edit = new QTextEdit(m_box);
    m_edit->setObjectName(QStringLiteral("payAmountEdit"));
    m_edit->setAcceptRichText(false);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    m_edit->setTabChangesFocus(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->document()->setDocumentMargin(0);
    m_placeholder = EnergyExchangeLook::clearLabel({}, m_box);
    m_placeholder->setObjectName(QStringLiteral("amountPlaceholder"));
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_boxBadge = EnergyExchangeLook::clearLabel({}, m_box);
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
    m_edit->setStyleSheet(
        ShopStyle::energyAmountEdit(m_amountFontPx, std::max((m_editHeight - textHeight) / 2, 0)));
    m_placeholder->setVisible(m_edit->toPlainText().isEmpty());
}

void EnergyPayColumn::relayout(const EnergyExchangeLook& look, int left, int top, int arrowX,
                               int arrowY, int arrowSide)
{
    const auto r = [&look](double value) { return look.r(value); };
    m_header->setGeometry(left, top, r(498), r(36));
    m_headerLayout->setContentsMargins(r(42), 0, 0, 0);
    m_headerLayout->setSpacing(r(8));
    const int headerBadge = r(32);
    m_headerBadge->setGeometry(r(2), (r(36) - headerBadge) / 2, headerBadge, headerBadge);
    if (look.stylePass) {
        EnergyExchangeLook::setScaledPixmap(m_headerBadge, m_badge, headerBadge);
        const int px = std::max(r(19), 10);
        for (QLabel* label : {m_title, m_balanceTitle}) {
            label->setFont(FontManager::font(FontManager::Medium, px));
            label->setStyleSheet(ShopStyle::energyCreamText(px));
        }
        m_balance->setFont(FontManager::font(FontManager::Bold, px));
        m_balance->setStyleSheet(ShopStyle::energyGoldText(px));
    }

    const int boxWidth = r(511);
    const int boxHeight = r(93);
    m_box->setGeometry(arrowX - r(35) - boxWidth, arrowY + (arrowSide - boxHeight) / 2, boxWidth,
                       boxHeight);
    m_editHeight = r(80);
    m_amountFontPx = std::max(r(37), 14);
    m_placeholderFontPx = std::max(r(20), 10);
    const int editTop = (boxHeight - m_editHeight) / 2;
    const int badge = r(32);
    const int badgeX = boxWidth - r(24) - badge;

    m_edit->document()->setDocumentMargin(0);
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
