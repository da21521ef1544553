#pragma once

#include <QString>

/// The folder that holds one folder for each user.
QString userDbRoot();

/// Where the databases and caches of `userId` lie; it is not created. Empty when the id, which
/// comes from the server, cannot name a folder.
QString userDbFolder(const QString& userId);
