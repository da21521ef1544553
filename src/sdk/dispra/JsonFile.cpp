/*
 * Reads and writes whole JSON objects as files, using the platform helpers for the disk access.
 */
#include "sdk/dispra/JsonFile.h"

#include "platform/Files.h"

#include <QFileInfo>
#include <QJsonDocument>

namespace dispra {

QJsonObject readJsonFile(const QString& path)
{
    // A failed read becomes empty text, which parses to a null document and so to an empty object.
    const std::string text = platform::readFile(QFileInfo(path).filesystemFilePath()).value_or("");
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

bool writeJsonFile(const QString& path, const QJsonObject& json)
{
    return platform::replaceFileContents(QFileInfo(path).filesystemFilePath(),
                                         QJsonDocument(json).toJson().toStdString());
}

}
