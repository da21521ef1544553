#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QSize>
#include <QString>

/// Downloaded pictures on disk for the older loader and the scene provider: the server's bytes per
/// address, and decoded variants per display size. Reads count as use; every successful write
/// trims the folder to 1 GiB, least recently used first. Stateless, no lock: every write replaces
/// its file atomically. Logs as "ImageTrace".
class LegacyImageDiskCache {
public:
    static constexpr qint64 kLimitBytes = 1073741824;

    /// "image_cache" in the application's local data folder (else the cache or temporary folder).
    static QString rootPath();
    static bool ensureRoot();
    /// The address exactly as given, hashed.
    static QString keyFor(const QString& url);
    /// Empty for an empty address.
    static QString dataPath(const QString& url);
    /// Empty for an empty address or a size that is not positive.
    static QString scaledPath(const QString& url, const QSize& size, double dpr);

    static bool loadData(const QString& url, QByteArray* out);
    /// An empty or undecodable file is removed.
    static bool loadPixmap(const QString& url, QPixmap* out);
    static void saveData(const QString& url, const QByteArray& bytes);
    static bool loadScaled(const QString& url, const QSize& size, double dpr, QPixmap* out);
    /// PNG with alpha, else JPEG of quality 85.
    static void saveScaled(const QString& url, const QPixmap& pixmap, const QSize& size,
                           double dpr);
    static void trim();
};
