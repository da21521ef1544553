#include "ui/cache/BubblePixmapCache.h"

#include <QMutexLocker>

#include <algorithm>

BubblePixmapCache& BubblePixmapCache::instance()
{
    static BubblePixmapCache cache;
    return cache;
}

BubblePixmapCache::BubblePixmapCache()
    : m_cache(kMaxCost)
{
}

int BubblePixmapCache::costOf(const QPixmap& display)
{
    constexpr int kBitsPerKiB = 8192;
    const int bits = display.width() * display.height() * display.depth();
    return std::max(1, bits / kBitsPerKiB) + 1;
}

void BubblePixmapCache::insert(const QString& address, QPixmap loaded, QPixmap display)
{
    if (address.isEmpty())
        return;
    const QSize loadedSize = loaded.isNull() ? QSize(-1, -1) : loaded.size();
    const int cost = costOf(display);
    auto* entry = new BubblePixmapEntry{std::move(loaded), std::move(display), loadedSize};
    const QMutexLocker lock(&m_mutex);
    m_cache.insert(address, entry, cost);
}

QPixmap BubblePixmapCache::find(const QString& address)
{
    const QMutexLocker lock(&m_mutex);
    const BubblePixmapEntry* entry = m_cache.object(address);
    return entry ? entry->loaded : QPixmap();
}

QPixmap BubblePixmapCache::findDisplay(const QString& address)
{
    if (address.isEmpty())
        return {};
    const QMutexLocker lock(&m_mutex);
    const BubblePixmapEntry* entry = m_cache.object(address);
    return entry ? entry->display : QPixmap();
}

bool BubblePixmapCache::contains(const QString& address)
{
    const QMutexLocker lock(&m_mutex);
    return m_cache.contains(address);
}
