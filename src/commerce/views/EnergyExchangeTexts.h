#pragma once

#include "commerce/CommerceTypes.h"

#include <QString>

/// The texts of the energy exchange that are made of its numbers; "[coin]" and "[token]" stand
/// for the coin and energy badges.
namespace EnergyExchangeTexts {

/// The confirm bar: what `coins` buy.
QString confirmBar(int coins, qint64 energy);
/// The question of the confirmation.
QString confirmQuestion(int coins, qint64 energy);
/// What a rule charges for what: "10 U / V", "10 U / 5 V"; a part without a unit is left out.
QString ruleValue(const commerce::ConsumeRatiosInfos& ratio);

}
