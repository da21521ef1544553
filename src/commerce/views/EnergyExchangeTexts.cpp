/*
 * Fills fixed sentences with numbers and badge tokens, and joins a rule's price and its scene into
 * one text.
 */
#include "commerce/views/EnergyExchangeTexts.h"

#include "ui/icons/MembershipBadges.h"

namespace EnergyExchangeTexts {

QString confirmBar(int coins, qint64 energy)
{
    // The four-argument arg() fills all places in one pass, so a percent sign in a token is never
    // read as a place.
    return QStringLiteral("确认用%1 x %2 兑换 %3 x %4")
        .arg(coinBadgeToken(), QString::number(coins), tokenBadgeToken(), QString::number(energy));
}

QString confirmQuestion(int coins, qint64 energy)
{
    return QStringLiteral("是否确认继续使用%1 x %2 兑换 %3 x %4")
        .arg(coinBadgeToken(), QString::number(coins), tokenBadgeToken(), QString::number(energy));
}

QString ruleValue(const commerce::ConsumeRatiosInfos& ratio)
{
    QString value;
    if (ratio.consumeNum > 0 && !ratio.consumeUnit.isEmpty())
        value += QStringLiteral("%1 %2").arg(ratio.consumeNum).arg(ratio.consumeUnit);
    if (!ratio.sceneUnit.isEmpty()) {
        // An amount below 2 is dropped: 1 with unit V gives " / V", 5 gives " / 5 V".
        value += ratio.sceneAmount < 2
                     ? QStringLiteral(" / %1").arg(ratio.sceneUnit)
                     : QStringLiteral(" / %1 %2").arg(ratio.sceneAmount).arg(ratio.sceneUnit);
    }
    return value;
}

}
