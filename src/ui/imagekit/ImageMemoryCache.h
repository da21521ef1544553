#pragma once

#include "ui/imagekit/ImageRequest.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QMutex>

#include <functional>
#include <optional>

/// Finished pictures by request key, bounded by their bytes; the least recently used go first.
class ImageMemoryCache {
public:
    static constexpr qint64 kMaxCapacity = 2147483647;

    /// Takes the pictures of entries that left the cache, to free them elsewhere.
    using Releaser = std::function<void(QList<QImage> pictures)>;

    /// `capacity` is clamped to 0..2^31-1.
    explicit ImageMemoryCache(qint64 capacity);
    ImageMemoryCache(const ImageMemoryCache&) = delete;
    ImageMemoryCache& operator=(const ImageMemoryCache&) = delete;

    /// Freeing a large picture takes milliseconds: the pictures that an insertion evicts or
    /// replaces, or that a removal drops, go to `releaser` once the cache is unlocked, rather than
    /// being freed on the caller's thread. Without one they are freed at once.
    void setReleaser(Releaser releaser);

    /// A hit becomes the most recent entry.
    std::optional<ImageResult> lookup(const QString& key);
    /// Keeps only successes; a picture larger than the whole cache leaves it unchanged.
    void insert(const QString& key, const ImageResult& result);
    void remove(const QString& key);

    qint64 maxBytes() const { return m_maxBytes; }
    qint64 currentBytes() const;
    int count() const;

private:
    /// An entry hands its picture to the cache's list of released ones while it collects them.
    struct Entry {
        ImageMemoryCache* cache;
        ImageResult result;
        ~Entry();
    };

    /// Hands what the last change released to the releaser; `lock` is let go first.
    void release(QMutexLocker<QMutex>& lock);
    void logMutation(const char* reason, qint64 delta, qint64 requestedDelta,
                     int previousCount) const;

    mutable QMutex m_mutex;
    qint64 m_maxBytes;
    Releaser m_releaser;
    bool m_collecting = false;
    QList<QImage> m_released;
    /// Last, so that the entries it destroys with the cache still find what they read.
    QCache<QString, Entry> m_cache;
};
