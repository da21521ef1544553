#pragma once

#include <QMap>
#include <QString>

/// "[coin]" and "[token]": what a text says where the coin or the energy badge belongs.
QString coinBadgeToken();
QString tokenBadgeToken();

QString coinBadgeIconPath();

/// The two tokens with their pictures, for `MappedImageTextWidget`.
QMap<QString, QString> membershipBadgeIcons();
