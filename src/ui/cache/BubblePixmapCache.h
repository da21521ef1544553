#pragma once

#include <QCache>
#include <QMutex>
#include <QPixmap>
#include <QString>

/// A picture as it was loaded, and the copy that a chat bubble draws.
struct BubblePixmapEntry {
    QPixmap loaded;
    QPixmap display;
    /// (-1, -1) for a null picture.
    QSize loadedSize;
};

/// The process-wide cache of display-ready chat pictures, keyed by their address. Lock `mutex()`
/// around every call of `cache()`; `object` makes an entry the most recent, `contains` does not.
class BubblePixmapCache {
public:
    static constexpr int kMaxCost = 1048576;

    static BubblePixmapCache& instance();

    QMutex& mutex() { return m_mutex; }
    QCache<QString, BubblePixmapEntry>& cache() { return m_cache; }

    /// Replaces any entry of `address`; an empty address stores nothing. Takes the lock.
    void insert(const QString& address, QPixmap loaded, QPixmap display);

    /// The loaded picture, made the most recent; null when absent. Takes the lock.
    QPixmap find(const QString& address);

    /// The copy a bubble draws, made the most recent; null when absent. Takes the lock.
    QPixmap findDisplay(const QString& address);

    /// Whether `address` is cached, without touching its recency. Takes the lock.
    bool contains(const QString& address);

    /// About the display picture's size in KiB, plus one; at least 2.
    static int costOf(const QPixmap& display);

private:
    BubblePixmapCache();

    QMutex m_mutex;
    QCache<QString, BubblePixmapEntry> m_cache;
};
