#pragma once

#include <QString>

inline constexpr int kUploadLimitMegabytes = 10;
inline constexpr qint64 kUploadLimitBytes = qint64(kUploadLimitMegabytes) << 20;

/// What the user is told about a file above the limit; `itemName` says what it is ("图片").
inline QString sizeLimitMessage(const QString& itemName)
{
    return QString("%1不能超过%2，请重新选择")
        .arg(itemName, QString("%1M").arg(kUploadLimitMegabytes));
}
