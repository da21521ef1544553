#pragma once

#include <QCache>
#include <QMutex>
#include <QPixmap>
#include <QString>

namespace lumiaro {

/// The emoticon pictures of chat texts by address, at most 128 pixels a side, bounded at
/// 16384 KiB with the least recently used leaving first. Every call takes the lock.
class EmoticonPixmapCache {
public:
    static constexpr int kMaxCostKiB = 16384;

    static EmoticonPixmapCache& instance();

    /// Costs width × height × 4 / 1024 + 1; an empty address or a null picture is not kept.
    void insert(const QString& url, const QPixmap& pixmap);
    /// A hit becomes the most recent; null on a miss.
    QPixmap find(const QString& url);
    bool contains(const QString& url);
    void clear();
    int totalCost();

private:
    EmoticonPixmapCache();

    QMutex m_mutex;
    QCache<QString, QPixmap> m_cache;
};

} // namespace lumiaro
