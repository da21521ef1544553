#pragma once

#include <QJsonObject>
#include <QString>

namespace dispra {

/// Empty when the file is missing or damaged.
QJsonObject readJsonFile(const QString& path);

/// Replaces the file atomically.
bool writeJsonFile(const QString& path, const QJsonObject& json);

}
