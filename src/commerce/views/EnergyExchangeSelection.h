#pragma once

#include "commerce/CommerceTypes.h"

#include <QString>

/// The coins picked for an energy exchange and the energy they buy: never more than the balance,
/// at the rate and with the least count of the exchange's goods.
class EnergyExchangeSelection {
public:
    /// Typed amounts keep at most this many digits.
    static constexpr int kMaxAmountDigits = 10;

    /// The wallet is 64-bit; a selection is a count of coins in one order, which is an int: the
    /// balance is kept between 0 and the largest int.
    void setBalance(qint64 coins);
    int balance() const { return m_balance; }
    /// Takes the least count (a negative one is none) and the energy per coin (below 2 it is 1).
    void setGoods(const commerce::TokenGoodsInfo& goods);

    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    /// What the selected coins buy.
    qint64 energy() const { return qint64(m_count) * m_energyPerCoin; }
    /// `amount` cut to the balance.
    int clamped(int amount) const { return std::min(amount, m_balance); }
    bool affords(int amount) const { return m_balance >= amount; }

    /// What typed text selects: its ASCII digits without leading zeros, at most ten of them, cut
    /// to the balance; no digits select nothing and leave the text empty.
    struct Typed {
        int value = 0;
        QString text;
    };
    Typed read(const QString& typed) const;

    /// Whether the amount refuses a key before it is typed: Return and Enter, and a printable
    /// character that is no digit unless Control is held, so that shortcuts such as paste go
    /// through.
    static bool refusesKey(int key, const QString& text, bool control);

    /// Whether the exchange is off: nothing typed, nothing selected, or less than the goods' least.
    bool exchangeOff(bool textEmpty) const;
    /// Whether the quick amount `amount` is the selection shown in an edit with text or not.
    bool isSelected(int amount, bool hasText) const { return hasText && amount == m_count; }

private:
    int m_balance = 0;
    int m_count = 0;
    int m_minCount = 0;
    int m_energyPerCoin = 1;
};
