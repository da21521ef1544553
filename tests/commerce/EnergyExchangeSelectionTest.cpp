/*
 * Checks the rules behind the exchange without any widget: how typed text becomes an amount, when
 * the exchange is off, which keys are refused and how the numbers are worded. The selection
 * combines a balance, a count and the goods' rate and minimum, and the tests set these before
 * asking for a result. Most cases are tables of input and expected output, so a new edge case is
 * usually one more row.
 */
#include "commerce/views/EnergyExchangeSelection.h"
#include "commerce/views/EnergyExchangeTexts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Sets only the two fields these tests need, the least amount and the rate; the rest keep their
// defaults.
commerce::TokenGoodsInfo goods(int minExchangeNum, int exchangeRatio)
{
    commerce::TokenGoodsInfo info;
    info.minExchangeNum = minExchangeNum;
    info.exchangeRatio = exchangeRatio;
    return info;
}

}

TEST(EnergyExchangeSelection, TypedTextKeepsItsDigitsAndNeverPassesTheBalance)
{
    const struct {
        qint64 balance;
        QString typed;
        int value;
        // The text to put back in the field, kept apart from the value because "0" and "x" both
        // give 0, but the first leaves "0" and the second an empty field.
        QString text;
    } cases[] = {
        {500, "000120", 120, "120"},
        {500, "1a2b", 12, "12"},
        {500, "123456789012", 500, "500"},
        {500, "600", 500, "500"},
        {500, "0", 0, "0"},
        {500, "000", 0, "0"},
        {500, "", 0, ""},
        {500, "x", 0, ""},
        // Only ASCII digits count.
        {500, QStringLiteral("１٣2"), 2, "2"},
        {0, "25", 0, "0"},
        // Ten digits are read whole before they are cut to the balance; the eleventh is dropped.
        {5'000'000'000, "99999999999", 2147483647, "2147483647"},
        {5'000'000'000, "12345678901", 1234567890, "1234567890"},
    };
    for (const auto& [balance, typed, value, text] : cases) {
        EnergyExchangeSelection selection;
        selection.setBalance(balance);
        // For "123456789012" the first ten digits give 1234567890, which is cut to the balance of
        // 500. For "99999999999" they give 9999999999, which is beyond an int, so the number must
        // be read in a wider type before it is cut.
        const auto read = selection.read(typed);
        EXPECT_EQ(read.value, value) << typed.toStdString();
        EXPECT_EQ(read.text, text) << typed.toStdString();
    }
}

TEST(EnergyExchangeSelection, TheBalanceIsAnIntAndTheGoodsSetTheRateAndTheLeast)
{
    EnergyExchangeSelection selection;
    // A negative balance counts as 0, and one too large for an int stops at the largest int
    // instead of wrapping.
    selection.setBalance(-5);
    EXPECT_EQ(selection.balance(), 0);
    selection.setBalance(5'000'000'000);
    EXPECT_EQ(selection.balance(), std::numeric_limits<int>::max());
    EXPECT_EQ(selection.clamped(600), 600);
    selection.setBalance(100);
    EXPECT_EQ(selection.clamped(600), 100);
    // The limit is inclusive: the whole balance of 100 can be spent, 101 cannot.
    EXPECT_TRUE(selection.affords(100));
    EXPECT_FALSE(selection.affords(101));

    const struct {
        int ratio;
        int count;
        qint64 energy;
    } rates[] = {{3, 2147483647, 6442450941}, {2, 10, 20}, {1, 10, 10}, {0, 10, 10}, {-4, 10, 10}};
    for (const auto& [ratio, count, energy] : rates) {
        selection.setGoods(goods(0, ratio));
        // The balance is still 100 here, yet a count of 2147483647 is kept. setCount does not
        // limit its argument; clamped and read do that.
        selection.setCount(count);
        // The product is 64 bits wide: 3 x 2147483647 = 6442450941. A rate of 0 or below counts as
        // 1, so 10 coins give 10 energy.
        EXPECT_EQ(selection.energy(), energy) << ratio;
    }

    const struct {
        int least;
        int count;
        bool textEmpty;
        bool off;
    } exchanges[] = {
        {10, 9, false, true}, {10, 10, false, false}, {10, 10, true, true},  {0, 0, false, true},
        {0, 1, false, false}, {-3, 0, false, true},   {-3, 1, false, false},
    };
    for (const auto& [least, count, textEmpty, off] : exchanges) {
        selection.setGoods(goods(least, 1));
        selection.setCount(count);
        // The least amount itself is enough: with 10, a count of 9 is off and 10 is on. A least of
        // 0 or -3 still needs a count of 1, and an empty field is off whatever the count.
        EXPECT_EQ(selection.exchangeOff(textEmpty), off) << least << " " << count;
    }

    selection.setCount(60);
    // Selected means an equal count and a field with text, so the same 60 is not selected once the
    // text is gone.
    EXPECT_TRUE(selection.isSelected(60, true));
    EXPECT_FALSE(selection.isSelected(60, false));
    EXPECT_FALSE(selection.isSelected(100, true));
}

TEST(EnergyExchangeSelection, TheAmountRefusesEnterAndPrintableNonDigitsButLetsShortcutsThrough)
{
    const struct {
        int key;
        const char* text;
        bool control;
        bool refused;
    } cases[] = {
        {Qt::Key_5, "5", false, false},          {Qt::Key_A, "a", false, true},
        {Qt::Key_Minus, "-", false, true},       {Qt::Key_Space, " ", false, true},
        {Qt::Key_Return, "\r", false, true},     {Qt::Key_Enter, "\r", false, true},
        {Qt::Key_Return, "\r", true, true},      {Qt::Key_V, "v", true, false},
        {Qt::Key_Backspace, "\b", false, false}, {Qt::Key_Left, "", false, false},
    };
    // Control lets "v" through but not Return, which is refused either way. Backspace and Left
    // pass because their text is a control character or empty, not something printable.
    for (const auto& [key, text, control, refused] : cases)
        EXPECT_EQ(EnergyExchangeSelection::refusesKey(key, QString::fromLatin1(text), control),
                  refused)
            << key << " " << text;
}

TEST(EnergyExchangeTexts, TheNumbersAreWrittenWholeBesideTheirBadges)
{
    // [coin] and [token] stay in the string as literal markers; only the numbers are filled in.
    EXPECT_EQ(EnergyExchangeTexts::confirmBar(120, 6442450941),
              "确认用[coin] x 120 兑换 [token] x 6442450941");
    EXPECT_EQ(EnergyExchangeTexts::confirmQuestion(0, 0),
              "是否确认继续使用[coin] x 0 兑换 [token] x 0");

    const struct {
        int consumeNum;
        QString consumeUnit;
        int sceneAmount;
        QString sceneUnit;
        QString value;
    } rules[] = {
        {10, "能量", 1, "条", "10 能量 / 条"},
        {10, "能量", 0, "条", "10 能量 / 条"},
        {20, "能量", 10, "分钟", "20 能量 / 10 分钟"},
        {0, "能量", 5, "条", " / 5 条"},
        {10, "", 1, "条", " / 条"},
        {10, "能量", 5, "", "10 能量"},
        {0, "", 0, "", ""},
    };
    // The left part needs both a number and a unit, the right part a scene unit. A scene amount of
    // 1 or 0 is not written, so 10 per 1 条 reads "10 能量 / 条" while 20 per 10 分钟 keeps its 10. If
    // only the right part remains, it keeps its leading space.
    for (const auto& [consumeNum, consumeUnit, sceneAmount, sceneUnit, value] : rules) {
        commerce::ConsumeRatiosInfos ratio;
        ratio.consumeNum = consumeNum;
        ratio.consumeUnit = consumeUnit;
        ratio.sceneAmount = sceneAmount;
        ratio.sceneUnit = sceneUnit;
        EXPECT_EQ(EnergyExchangeTexts::ruleValue(ratio), value) << value.toStdString();
    }
}
