/*
 * Checks a nickname against one anchored regular expression, built on first use and then shared by
 * every caller.
 */
#include "onboarding/passport/NicknamePattern.h"

namespace NicknamePattern {

const QRegularExpression& expression()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{f900}-\\x{faff}]+$"));
    return pattern;
}

bool matches(const QString& nickname)
{
    return expression().match(nickname).hasMatch();
}

}
