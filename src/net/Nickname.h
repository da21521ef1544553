#pragma once

#include <QRegularExpression>

/// Matches a nickname that the user may choose: Latin letters, digits and CJK ideographs.
inline const QRegularExpression& nicknamePattern()
{
    static const QRegularExpression pattern(
        R"(^[A-Za-z0-9\x{3400}-\x{4dbf}\x{4e00}-\x{9fff}\x{f900}-\x{faff}]+$)");
    return pattern;
}
