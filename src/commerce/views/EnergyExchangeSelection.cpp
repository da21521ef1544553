/*
 * Keeps the limits of an exchange and turns typed text into an amount within them.
 */
#include "commerce/views/EnergyExchangeSelection.h"

#include <algorithm>
#include <limits>

bool EnergyExchangeSelection::refusesKey(int key, const QString& text, bool control)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    // Keys without text, such as arrows, and control shortcuts pass; a plain "a" is refused and
    // "7" is not.
    return !control && text.size() == 1 && text[0].isPrint() && !text[0].isDigit();
}

void EnergyExchangeSelection::setBalance(qint64 coins)
{
    m_balance = int(std::clamp<qint64>(coins, 0, std::numeric_limits<int>::max()));
}

void EnergyExchangeSelection::setGoods(const commerce::TokenGoodsInfo& goods)
{
    m_minCount = std::max(goods.minExchangeNum, 0);
    // Ratios of 0 or below count as 1, so a coin buys at least one energy.
    m_energyPerCoin = goods.exchangeRatio >= 2 ? goods.exchangeRatio : 1;
}

// With a balance of 50, "00a120" is stripped to "120" and cut to 50. Text without digits gives an
// empty result, distinct from a typed "0".
EnergyExchangeSelection::Typed EnergyExchangeSelection::read(const QString& typed) const
{
    QString digits;
    for (QChar c : typed) {
        if (c.isDigit() && c.unicode() < 128)
            digits.append(c);
    }
    // Leading zeros go before the truncation, so they use up none of the allowed digits.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    digits.truncate(kMaxAmountDigits);
    if (digits.isEmpty())
        return {};
    // Ten digits outgrow an int: the value is read at 64 bits before it is cut to the balance.
    const int value = int(std::min<qint64>(digits.toLongLong(), m_balance));
    return {value, QString::number(value)};
}

bool EnergyExchangeSelection::exchangeOff(bool textEmpty) const
{
    if (textEmpty)
        return true;
    // Without a minimum the comparison below would let a count of 0 through.
    if (m_minCount == 0)
        return m_count == 0;
    return m_count < m_minCount;
}
