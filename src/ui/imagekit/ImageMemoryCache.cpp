/*
 * Keeps finished pictures in a QCache that counts their bytes as cost, and passes those that leave
 * it to a releaser to be freed elsewhere. An insertion or removal turns collecting on around the
 * QCache call, entries destroyed meanwhile hand over their image, and release passes the list on
 * after unlocking. One mutex guards all of this.
 */
#include "ui/imagekit/ImageMemoryCache.h"

#include "core/log/Log.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kTag = "ImageKit";

}

// A negative capacity becomes 0, at which insert skips every picture as oversized.
ImageMemoryCache::ImageMemoryCache(qint64 capacity)
    : m_maxBytes(std::clamp<qint64>(capacity, 0, kMaxCapacity))
{
    m_cache.setMaxCost(m_maxBytes);
    writeLog(LogInfo, kTag, "initialized currentBytes=0, maxBytes=%lld, itemCount=0",
             static_cast<long long>(m_maxBytes));
}

// Runs inside QCache's insert or remove, with the mutex already held; locking here would deadlock.
// Outside collecting, the image is simply freed with the entry.
ImageMemoryCache::Entry::~Entry()
{
    if (cache->m_collecting)
        cache->m_released.append(std::move(result.image));
}

void ImageMemoryCache::setReleaser(Releaser releaser)
{
    const QMutexLocker lock(&m_mutex);
    m_releaser = std::move(releaser);
}

std::optional<ImageResult> ImageMemoryCache::lookup(const QString& key)
{
    const QMutexLocker lock(&m_mutex);
    // object() also marks the entry as most recently used. The result is copied out because a
    // later insertion may delete the entry.
    if (const Entry* entry = m_cache.object(key))
        return entry->result;
    return std::nullopt;
}

void ImageMemoryCache::insert(const QString& key, const ImageResult& result)
{
    if (key.isEmpty() || !result.succeeded())
        return;
    const qint64 bytes = result.image.sizeInBytes();
    QMutexLocker lock(&m_mutex);
    if (bytes <= 0 || bytes > m_maxBytes || bytes > kMaxCapacity) {
        writeLog(LogInfo, kTag,
                 "mutation reason=oversized-skip, currentBytes=%lld, maxBytes=%lld, itemCount=%d, "
                 "delta=0, imageBytes=%lld",
                 static_cast<long long>(m_cache.totalCost()), static_cast<long long>(m_maxBytes),
                 static_cast<int>(m_cache.count()), static_cast<long long>(bytes));
        return;
    }
    const bool present = m_cache.contains(key);
    const qint64 before = m_cache.totalCost();
    const int previousCount = static_cast<int>(m_cache.count());
    // QCache evicts the least recent entries itself to make room for the new cost.
    m_collecting = m_releaser != nullptr;
    // QCache owns the entry from here on and deletes it on eviction, replacement or removal.
    m_cache.insert(key, new Entry{this, result}, bytes);
    m_collecting = false;
    const qint64 delta = m_cache.totalCost() - before;
    // With a limit of 1000 and one entry of 600, adding 500 evicts it: the total goes from 600 to
    // 500, delta is -100 instead of 500, and the reason is "insert-and-evict".
    const char* reason = present ? "replace" : (delta == bytes ? "insert" : "insert-and-evict");
    logMutation(reason, delta, bytes, previousCount);
    release(lock);
}

void ImageMemoryCache::remove(const QString& key)
{
    QMutexLocker lock(&m_mutex);
    if (!m_cache.contains(key))
        return;
    const qint64 before = m_cache.totalCost();
    const int previousCount = static_cast<int>(m_cache.count());
    m_collecting = m_releaser != nullptr;
    m_cache.remove(key);
    m_collecting = false;
    logMutation("remove", m_cache.totalCost() - before, 0, previousCount);
    release(lock);
}

// Called with the lock held and returns with it released, so the releaser never runs under the
// mutex and other threads need not wait for it.
void ImageMemoryCache::release(QMutexLocker<QMutex>& lock)
{
    QList<QImage> released = std::exchange(m_released, {});
    const Releaser releaser = m_releaser;
    lock.unlock();
    if (!released.isEmpty() && releaser)
        releaser(std::move(released));
}

qint64 ImageMemoryCache::currentBytes() const
{
    const QMutexLocker lock(&m_mutex);
    return m_cache.totalCost();
}

int ImageMemoryCache::count() const
{
    const QMutexLocker lock(&m_mutex);
    return static_cast<int>(m_cache.count());
}

// The caller holds the mutex, so the totals are read directly; currentBytes() or count() would
// lock it again and hang.
void ImageMemoryCache::logMutation(const char* reason, qint64 delta, qint64 requestedDelta,
                                   int previousCount) const
{
    writeLog(LogInfo, kTag,
             "mutation reason=%s, currentBytes=%lld, maxBytes=%lld, itemCount=%d, delta=%lld, "
             "requestedDelta=%lld, previousItemCount=%d",
             reason, static_cast<long long>(m_cache.totalCost()),
             static_cast<long long>(m_maxBytes), static_cast<int>(m_cache.count()),
             static_cast<long long>(delta), static_cast<long long>(requestedDelta), previousCount);
}
