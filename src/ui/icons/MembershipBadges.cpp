/*
 * Supplies the badge placeholder texts and the resource pictures that replace them.
 */
#include "ui/icons/MembershipBadges.h"

QString coinBadgeToken()
{
    return QStringLiteral("[coin]");
}

QString tokenBadgeToken()
{
    return QStringLiteral("[token]");
}

QString coinBadgeIconPath()
{
    return QStringLiteral(":/Lumiaro/resources/icon_membership_coin_badge.png");
}

QMap<QString, QString> membershipBadgeIcons()
{
    // Built once on the first call; the returned copies share its data until one is changed.
    static const QMap<QString, QString> icons{
        {coinBadgeToken(), coinBadgeIconPath()},
        {tokenBadgeToken(), ":/Lumiaro/resources/icon_membership_token_badge.png"},
    };
    return icons;
}
