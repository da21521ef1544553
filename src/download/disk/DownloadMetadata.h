#pragma once

#include <QString>

#include <optional>

/// Says which download the bytes of a part file belong to, and how to ask for the rest.
struct DownloadMetadata {
    QString url;
    QString urlKey;
    QString fileName;
    QString etag;
    QString lastModified;
    qint64 totalSize = -1;
};

/// Empty when the file is missing, damaged or of another version.
std::optional<DownloadMetadata> readMetadata(const QString& path);

/// Replaces the file atomically.
bool writeMetadata(const QString& path, const DownloadMetadata& metadata);
