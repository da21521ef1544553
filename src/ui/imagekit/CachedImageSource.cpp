/*
 * Answers picture requests by address, from memory, then from the disk cache, then by a download
 * that it waits for. `requestPixmap` leads through these stages and stores what it finds with
 * `remember`. The download is started on the GUI thread and reports through a shared `FetchWait`,
 * on which a worker blocks and the GUI thread spins a local event loop. `m_mutex` guards the
 * memory cache and is not held during disk reads or downloads.
 */
#include "ui/imagekit/CachedImageSource.h"

#include "core/log/Log.h"
#include "ui/imagekit/LegacyImageDiskCache.h"
#include "ui/imagekit/LegacyImageLoader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>

namespace uiutils {

namespace {

constexpr const char* kTag = "ImageTrace";
/// How often a waiting thread looks whether the provider or the program is going away.
constexpr int kWakeCheckMs = 100;

int roundUpToStep(int side, int step)
{
    // With a step of 64, a side of 65 becomes 128 while 64 stays 64.
    return (side + step - 1) / step * step;
}

QSize physicalOf(const QSize& logical, double dpr)
{
    return {static_cast<int>(std::round(logical.width() * dpr)),
            static_cast<int>(std::round(logical.height() * dpr))};
}

double screenRatio()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

bool isGuiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

}

/// Shared by a request and its download's completion, so that a completion arriving after the
/// request gave up finds live state and only drops its picture.
struct CachedImageSource::FetchWait {
    // Guards the fields below, which the waiting thread and the completion both use.
    QMutex mutex;
    QWaitCondition changed;
    bool done = false;
    QPixmap result;
    /// Set while the GUI thread itself waits in a local loop.
    QPointer<QEventLoop> loop;

    void complete(const QPixmap& pixmap)
    {
        const QMutexLocker lock(&mutex);
        // The first completion wins, and one that comes after the waiter gave up ends here as
        // well.
        if (done)
            return;
        result = pixmap;
        done = true;
        changed.wakeAll();
        // The queued quit is delivered by the running loop, so it is not lost when it is posted
        // just before `exec` starts. A direct quit at that moment would be.
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
};

CachedImageSource::CachedImageSource(QWidget* context, std::chrono::milliseconds fetchTimeout)
    : m_context(context)
    , m_hasContext(context != nullptr)
    , m_fetchTimeout(fetchTimeout)
{
    // Captures the flag and not `this`, because the connections belong to the context and the
    // application and may outlive this object.
    const auto abandon = [flag = m_abandoned] { *flag = true; };
    if (context)
        QObject::connect(context, &QObject::destroyed, context, abandon);
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, abandon);
}

CachedImageSource::~CachedImageSource() = default;

QSize CachedImageSource::bucketFor(const QSize& requestedSize, double dpr)
{
    QSize logical = kDefaultLogicalSize;
    // The requested size is in physical pixels: 300x150 at ratio 1.5 becomes 200x100. Unless both
    // sides are at least 1, the default size is used.
    if (requestedSize.width() >= 1 && requestedSize.height() >= 1)
        logical = {static_cast<int>(std::round(requestedSize.width() / dpr)),
                   static_cast<int>(std::round(requestedSize.height() / dpr))};
    // A tiny request can round to nothing, as 1 pixel at ratio 3 does.
    if (logical.width() <= 0 || logical.height() <= 0)
        return kDefaultLogicalSize;
    // Rounding up lets requests of nearly the same size share one cache entry.
    return {roundUpToStep(logical.width(), kBucketStep),
            roundUpToStep(logical.height(), kBucketStep)};
}

QString CachedImageSource::cacheKey(const QString& url, const QSize& bucket, double dpr)
{
    // One pass of substitution, so that an address's escapes ("%2F") stay as they are.
    return QString("%1|%2x%3@%4")
        .arg(url, QString::number(bucket.width()), QString::number(bucket.height()),
             QString::number(dpr, 'f', 1));
}

QPixmap CachedImageSource::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString url = QUrl::fromPercentEncoding(id.toUtf8());
    if (url.isEmpty())
        return {};
    const double dpr = screenRatio();
    const QSize bucket = bucketFor(requestedSize, dpr);
    const QString key = cacheKey(url, bucket, dpr);
    {
        // Held only for the lookup, so a slow load does not hold up other threads. Two threads may
        // therefore load the same missing picture, and the later one replaces the entry.
        const QMutexLocker lock(&m_mutex);
        if (const auto hit = m_cache.constFind(key); hit != m_cache.cend()) {
            if (size)
                *size = hit->pixmap.size();
            return hit->pixmap;
        }
    }
    QPixmap pixmap = fromDisk(url, bucket, dpr);
    if (pixmap.isNull()) {
        // Without a context there is nothing to tie a download to, but pictures in memory or on
        // disk are still served.
        if (!m_hasContext) {
            writeLog(LogWarning, kTag, "CachedImageProvider skipped: null context, url='%s'",
                     qUtf8Printable(url));
            return {};
        }
        writeLog(LogInfo, kTag,
                 "CachedImageProvider cache miss, fetching via LegacyImageLoader: url='%s'",
                 qUtf8Printable(url));
        pixmap = fetch(url, dpr);
        if (pixmap.isNull()) {
            writeLog(LogWarning, kTag, "CachedImageProvider fetch failed/timeout: url='%s'",
                     qUtf8Printable(url));
            return {};
        }
    }
    // The key names the requested bucket even when the picture came in another size, so the next
    // equal request is a hit. The caller learns the real size through `size`.
    remember(key, pixmap);
    if (size)
        *size = pixmap.size();
    return pixmap;
}

QPixmap CachedImageSource::fromDisk(const QString& url, const QSize& bucket, double dpr) const
{
    // The exact bucket is tried first, then the size that `fetch` asks the loader for, then the
    // large one; the unscaled original is the last resort.
    for (const QSize& candidate : {bucket, kFetchLogicalSize, kLargeLogicalSize}) {
        // The loader stores its scaled copies under physical sizes.
        if (QPixmap pixmap;
            LegacyImageDiskCache::loadScaled(url, physicalOf(candidate, dpr), dpr, &pixmap)) {
            writeLog(LogInfo, kTag,
                     "CachedImageProvider cache hit: url='%s', kind=%s size=%dx%d dpr=%.1f",
                     qUtf8Printable(url), "scaled", candidate.width(), candidate.height(), dpr);
            return pixmap;
        }
    }
    if (QPixmap pixmap; LegacyImageDiskCache::loadPixmap(url, &pixmap)) {
        writeLog(LogInfo, kTag,
                 "CachedImageProvider cache hit: url='%s', kind=%s size=%dx%d dpr=%.1f",
                 qUtf8Printable(url), "original", 0, 0, dpr);
        return pixmap;
    }
    return {};
}

QPixmap CachedImageSource::fetch(const QString& url, double dpr)
{
    // Shared, because the loader's callback may run after this call has timed out and returned.
    auto wait = std::make_shared<FetchWait>();
    const auto start = [wait, context = m_context, url, dpr] {
        // The context can be gone by the time a queued start runs; answering at once spares the
        // waiter the full timeout.
        if (!context) {
            wait->complete({});
            return;
        }
        LegacyImageLoader::loadBackgroundPixmap(
            context, url, kFetchLogicalSize, dpr,
            [wait](const QPixmap& pixmap) { wait->complete(pixmap); });
    };

    if (isGuiThread()) {
        start();
        QEventLoop loop;
        {
            const QMutexLocker lock(&wait->mutex);
            // The loader may have answered within `start`. The loop is then not registered and not
            // run, as nothing would end it before the timeout.
            if (!wait->done)
                wait->loop = &loop;
        }
        if (wait->loop) {
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(m_fetchTimeout);
            // Other GUI events are handled meanwhile, including further requests, which can take
            // `m_mutex` because it is free here.
            loop.exec();
        }
    } else {
        // Never a blocking call onto the GUI thread: that one may be waiting for this thread
        // while it tears the engine down.
        QMetaObject::invokeMethod(QCoreApplication::instance(), start, Qt::QueuedConnection);
        const QDeadlineTimer deadline(m_fetchTimeout.count());
        const QMutexLocker lock(&wait->mutex);
        // Nothing wakes the condition when the flag is set, so the wait is cut into slices: a
        // timeout of 250 ms gives 100, 100 and 50. Each wait releases the mutex, which lets
        // `complete` in.
        while (!wait->done && !deadline.hasExpired() && !*m_abandoned)
            wait->changed.wait(&wait->mutex, QDeadlineTimer(std::min<qint64>(
                                                 kWakeCheckMs, deadline.remainingTime())));
    }
    const QMutexLocker lock(&wait->mutex);
    wait->loop = nullptr;
    // A late completion still finds `wait` and is dropped: it is done from now on.
    wait->done = true;
    // Still null when the time ran out or the wait was abandoned.
    return wait->result;
}

void CachedImageSource::remember(const QString& key, const QPixmap& pixmap)
{
    const QMutexLocker lock(&m_mutex);
    // Replacing an entry gives it a new stamp too. `trim` takes no lock itself and relies on the
    // one held here.
    m_cache.insert(key, {pixmap, ++m_stamp});
    trim();
}

void CachedImageSource::trim()
{
    // The smallest stamp is the entry stored longest ago; a cache hit does not renew it, so this
    // goes by age and not by last use.
    while (m_cache.size() > kCapacity) {
        const auto oldest =
            std::ranges::min_element(m_cache, {}, [](const Entry& entry) { return entry.stamp; });
        m_cache.erase(oldest);
    }
}

}
