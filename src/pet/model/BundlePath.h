#pragma once

#include <QString>

#include <string>

namespace lumiaro {

/// Whether `relative`, resolved against the folder `dir`, names something inside that folder:
/// a model's files come from its bundle and never from beside it. An absolute or empty name, or
/// one that climbs out with "..", is not inside.
bool staysInsideFolder(const QString& dir, const QString& relative);
bool staysInsideFolder(const std::string& dir, const std::string& relative);

}
