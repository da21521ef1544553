/*
 * Stores what is needed to resume a download as a small JSON file, and reads it back. A reader
 * gets either a record with both its address key and file name or nothing, so callers need not
 * check those two again.
 */
#include "download/disk/DownloadMetadata.h"

#include "download/common/DownloadLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr int kVersion = 1;

}

std::optional<DownloadMetadata> readMetadata(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Text that does not parse gives an empty object, which the check for the key and name below
    // rejects.
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();

    bool sizeKnown = false;
    // The size is stored as text because JSON numbers are read as doubles, exact only up to 2^53.
    // Missing or non-numeric text becomes -1, unknown.
    const qint64 totalSize = json["totalSize"].toString().toLongLong(&sizeKnown);
    DownloadMetadata metadata{
        .url = json["url"].toString(),
        .urlKey = json["urlKey"].toString(),
        .fileName = json["fileName"].toString(),
        .etag = json["etag"].toString(),
        .lastModified = json["lastModified"].toString(),
        .totalSize = sizeKnown ? totalSize : -1,
    };
    // A record without a version counts as the current one.
    if (json["version"].toInt(kVersion) != kVersion || metadata.urlKey.isEmpty()
        || metadata.fileName.isEmpty())
        return std::nullopt;
    return metadata;
}

bool writeMetadata(const QString& path, const DownloadMetadata& metadata)
{
    const QJsonObject json{
        {"version", kVersion},
        {"url", metadata.url},
        {"urlKey", metadata.urlKey},
        {"fileName", metadata.fileName},
        {"etag", metadata.etag},
        {"lastModified", metadata.lastModified},
        {"totalSize", QString::number(metadata.totalSize)},
    };
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);

    // The old file stays in place until `commit`, so a failed write leaves it as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    writeLog(LogError, kDownloadTag, "disk metadata write failed: path='%s', error='%s'",
             qUtf8Printable(path), qUtf8Printable(file.errorString()));
    return false;
}
