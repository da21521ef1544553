#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

/// Processed pictures kept on disk under the cache root, one file per request key, and the folder
/// that remote originals are downloaded to. Stateless; files are replaced atomically and never
/// deleted.
class ImageDiskCache {
public:
    /// Where remote source pictures are downloaded to.
    static QString downloadDirectory(const QString& root);
    static QString variantPath(const QString& root, const QString& key);

    /// True on a hit; an unreadable file is a miss with `error` set, and stays.
    static bool lookupVariant(const QString& root, const QString& key, QImage* image,
                              QString* error = nullptr);
    static bool storeVariant(const QString& root, const QString& key, const QImage& image,
                             const QByteArray& sourceFormat);
    /// "png" for pictures with alpha and lossless sources, else "jpeg".
    static QByteArray variantFormat(const QImage& image, const QByteArray& sourceFormat);
};
