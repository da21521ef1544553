#pragma once

#include "ui/imagekit/ImageRequest.h"

#include <QCache>
#include <QMutex>

#include <optional>

/// Finished pictures by request key, bounded by their bytes; the least recently used go first.
class ImageMemoryCache {
public:
    static constexpr qint64 kMaxCapacity = 2147483647;

    /// `capacity` is clamped to 0..2^31-1.
    explicit ImageMemoryCache(qint64 capacity);

    /// A hit becomes the most recent entry.
    std::optional<ImageResult> lookup(const QString& key);
    /// Keeps only successes; a picture larger than the whole cache leaves it unchanged.
    void insert(const QString& key, const ImageResult& result);
    void remove(const QString& key);

    qint64 maxBytes() const { return m_maxBytes; }
    qint64 currentBytes() const;
    int count() const;

private:
    void logMutation(const char* reason, qint64 delta, qint64 requestedDelta,
                     int previousCount) const;

    mutable QMutex m_mutex;
    QCache<QString, ImageResult> m_cache;
    qint64 m_maxBytes;
};
