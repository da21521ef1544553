#pragma once

/// Where the energy exchange panel's sections lie, in design pixels of its content: the rules
/// below the description when there is one, the exchange below the rules when there are any, and
/// inside the exchange its footer below the quick amounts when they show.
struct EnergyExchangeSections {
    static constexpr int kRulesHeight = 155;
    /// The top of the exchange's first row, the amounts, inside it.
    static constexpr int kAmountsTop = 29;
    /// The quick amounts' top below the amounts' top.
    static constexpr int kQuickTop = 150;
    /// The height of the quick amounts and of the footer.
    static constexpr int kBarHeight = 80;

    int rulesTop = 0;
    int exchangeTop = 0;
    int exchangeHeight = 0;

    static EnergyExchangeSections of(bool description, bool rules, bool quickAmounts);
    /// The footer's top below the amounts' top.
    static int footerTop(bool quickAmounts);
};
