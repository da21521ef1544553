/*
 * Loads local pictures through the shared `QPixmapCache`, either as they are or scaled to a pixel
 * size. The scaled calls end in `loadLocalScaledPhysical`, which looks for a finished copy and
 * otherwise builds one from `loadLocal`. Each level stores its own result, subject to the edge
 * limit. `rejectKey` runs before the cache is touched, since that may only be used from the GUI
 * thread.
 */
#include "ui/icons/ImagePixmapCache.h"

#include "core/log/Log.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DpiUtils.h"

#include <QCoreApplication>
#include <QPixmapCache>
#include <QThread>

#include <utility>

namespace ImagePixmapCache {
namespace {

constexpr const char* kTag = "ImageKit";
// In kilobytes, so this is 256 MB.
constexpr int kCacheLimitKb = 262144;
/// Keeps a few backgrounds from pushing out the many small icons.
constexpr int kMaxCachedEdge = 500;

// Returns true when the caller must give up, after logging why. A program without an application
// object counts as off-thread. A web address is found anywhere in the key, not only at its start.
bool rejectKey(const char* caller, const QString& key)
{
    if (!qApp || QThread::currentThread() != qApp->thread())
        writeLog(LogWarning, kTag, "%s rejected reason=off-thread, key='%s'", caller,
                 qUtf8Printable(key));
    else if (key.isEmpty())
        writeLog(LogWarning, kTag, "%s rejected reason=empty-key", caller);
    else if (key.contains("http://", Qt::CaseInsensitive)
             || key.contains("https://", Qt::CaseInsensitive))
        writeLog(LogWarning, kTag, "%s rejected reason=remote, key='%s'", caller,
                 qUtf8Printable(key));
    else
        return false;
    return true;
}

void raiseLimitOnce()
{
    // A plain flag is enough, as `rejectKey` has already turned away other threads.
    static bool raised = false;
    if (std::exchange(raised, true))
        return;
    const int previous = QPixmapCache::cacheLimit();
    QPixmapCache::setCacheLimit(kCacheLimitKb);
    writeLog(LogInfo, kTag,
             "syncLoadLocalPixmapWithCache QPixmapCache ready, previousLimitKb=%d, limitKb=%d",
             previous, kCacheLimitKb);
}

bool skipsCache(const char* caller, const QString& path, const QPixmap& pixmap)
{
    // Both edges may reach the limit: 500x500 is cached, 501x10 is not.
    if (pixmap.width() <= kMaxCachedEdge && pixmap.height() <= kMaxCachedEdge)
        return false;
    writeLog(LogInfo, kTag, "%s QPixmapCache reason=edge-skip, source='%s', size=%dx%d, maxEdge=%d",
             caller, qUtf8Printable(path), pixmap.width(), pixmap.height(), kMaxCachedEdge);
    return true;
}

}

QPixmap loadLocal(const QString& path)
{
    if (rejectKey("ImagePixmapCache::loadLocal", path))
        return {};
    raiseLimitOnce();

    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap)) {
        writeLog(LogDebug, kTag,
                 "syncLoadLocalPixmapWithCache QPixmapCache reason=hit, source='%s', size=%dx%d, "
                 "limitKb=%d",
                 qUtf8Printable(path), pixmap.width(), pixmap.height(), QPixmapCache::cacheLimit());
        return pixmap;
    }

    // QPixmap::load would put even a large picture into the cache, under a key of its own.
    pixmap = QPixmap::fromImage(QImage(path));
    // Failures are not cached, so a file that appears later is found by the next call.
    if (pixmap.isNull()) {
        writeLog(LogWarning, kTag,
                 "syncLoadLocalPixmapWithCache decode failed, source='%s', cached=0",
                 qUtf8Printable(path));
    } else if (!skipsCache("syncLoadLocalPixmapWithCache", path, pixmap)) {
        // Insertion fails for a pixmap that is too large for the cache as a whole; the caller
        // still gets the picture.
        const bool inserted = QPixmapCache::insert(path, pixmap);
        writeLog(LogInfo, kTag,
                 "syncLoadLocalPixmapWithCache QPixmapCache reason=%s, source='%s', size=%dx%d, "
                 "depth=%d, limitKb=%d",
                 inserted ? "insert" : "oversized-skip", qUtf8Printable(path), pixmap.width(),
                 pixmap.height(), pixmap.depth(), QPixmapCache::cacheLimit());
    }
    return pixmap;
}

QPixmap loadLocalScaledPhysical(const QString& path, const QSize& physicalSize, double dpr)
{
    if (physicalSize.isEmpty() || rejectKey("ImagePixmapCache::loadLocalScaledPhysical", path))
        return {};
    dpr = DpiUtils::usableRatio(dpr);
    // For ":/a.png" at 48x48 and ratio 2 the key is "scaled|:/a.png|48x48|2.00|0". The prefix
    // keeps it apart from the bare path under which `loadLocal` stores the original.
    const QString key = "scaled|" + path
                        + QString("|%1x%2|%3|0")
                              .arg(physicalSize.width())
                              .arg(physicalSize.height())
                              .arg(dpr, 0, 'f', 2);

    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = scaledToPhysical(loadLocal(path), physicalSize, dpr);
    // The edges checked are those of the scaled copy, so a 2000 pixel picture shrunk to 100x100 is
    // cached here although its original was not.
    if (!pixmap.isNull() && !skipsCache("loadLocalScaledPhysical", path, pixmap))
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QPixmap loadLocalScaled(const QString& path, const QSize& logicalSize, double dpr)
{
    if (logicalSize.isEmpty())
        return {};
    return loadLocalScaledPhysical(path, DpiUtils::physicalSize(logicalSize, dpr), dpr);
}

}
