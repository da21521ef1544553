#include "commerce/views/EnergyExchangeSections.h"

namespace {

constexpr int kTopBelowDescription = 169;
constexpr int kTopWithoutDescription = 116;
/// The rules' frame and the gap under it.
constexpr int kRulesAndGap = EnergyExchangeSections::kRulesHeight + 30;
constexpr int kExchangeWithQuick = 395;
constexpr int kExchangeWithoutQuick = 295;
/// The footer's top below the amounts' top, under the quick amounts or in their place.
constexpr int kFooterBelowQuick = EnergyExchangeSections::kQuickTop + 100;

}

EnergyExchangeSections EnergyExchangeSections::of(bool description, bool rules, bool quickAmounts)
{
    EnergyExchangeSections sections;
    sections.rulesTop = description ? kTopBelowDescription : kTopWithoutDescription;
    sections.exchangeTop = rules ? sections.rulesTop + kRulesAndGap : sections.rulesTop;
    sections.exchangeHeight = quickAmounts ? kExchangeWithQuick : kExchangeWithoutQuick;
    return sections;
}

int EnergyExchangeSections::footerTop(bool quickAmounts)
{
    return quickAmounts ? kFooterBelowQuick : kQuickTop;
}
