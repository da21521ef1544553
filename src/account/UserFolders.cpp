/*
 * Builds path text only, checking the id before joining it.
 */
#include "account/UserFolders.h"

#include "core/PathSegment.h"

#include <QStandardPaths>

QString userDbRoot()
{
    // This location includes the application name, which must be set first.
    return QStringLiteral("%1/db").arg(
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

QString userDbFolder(const QString& userId)
{
    if (!isSafePathSegment(userId))
        return {};
    return QStringLiteral("%1/%2").arg(userDbRoot(), userId);
}
