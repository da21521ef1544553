/*
 * Shares emoticon pictures by address across the process, within a cost limit and under one mutex.
 */
#include "chat/bubbles/EmoticonPixmapCache.h"

#include <QMutexLocker>

namespace lumiaro {

EmoticonPixmapCache& EmoticonPixmapCache::instance()
{
    static EmoticonPixmapCache cache;
    return cache;
}

EmoticonPixmapCache::EmoticonPixmapCache()
    : m_cache(kMaxCostKiB)
{
}

void EmoticonPixmapCache::insert(const QString& url, const QPixmap& pixmap)
{
    if (url.isEmpty() || pixmap.isNull())
        return;
    // Cost in KiB at four bytes a pixel: 64 x 64 gives 16 + 1 = 17. The extra one keeps tiny
    // pictures from being free.
    const int cost = pixmap.width() * pixmap.height() * 4 / 1024 + 1;
    const QMutexLocker lock(&m_mutex);
    m_cache.insert(url, new QPixmap(pixmap), cost);
}

QPixmap EmoticonPixmapCache::find(const QString& url)
{
    const QMutexLocker lock(&m_mutex);
    const QPixmap* pixmap = m_cache.object(url);
    // Copied under the lock, since a later insert may delete the cached object.
    return pixmap ? *pixmap : QPixmap();
}

bool EmoticonPixmapCache::contains(const QString& url)
{
    const QMutexLocker lock(&m_mutex);
    return m_cache.contains(url);
}

void EmoticonPixmapCache::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_cache.clear();
}

int EmoticonPixmapCache::totalCost()
{
    const QMutexLocker lock(&m_mutex);
    return int(m_cache.totalCost());
}

} // namespace lumiaro
