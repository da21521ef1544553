#pragma once

#include <QRegularExpression>
#include <QString>

/// What a nickname may hold: ASCII letters and digits and the common CJK ideographs, at least one.
namespace NicknamePattern {

/// Built once for the process.
const QRegularExpression& expression();

/// Whether the whole of `nickname`, as given, follows the pattern.
bool matches(const QString& nickname);

}
