#pragma once

#include <QStringView>

/// True when `name` can stand as one folder or file name on every system, and so cannot lead out
/// of the folder it is put in. Check each id from a server before it goes into a path.
bool isSafePathSegment(QStringView name);
