/*
 * Loads pictures for callers that work with pixmaps and callbacks. Remote pictures are sought in
 * memory, then on disk, then on the network, while local ones are read directly. Requests for one
 * address share a single download through a table of waiting callbacks; the reply is saved to
 * disk, decoded on a pool thread and handed to everyone waiting. The tables have no lock and the
 * results are pixmaps, so calls belong on the GUI thread. A callback may run before the call that
 * took it returns. The last function adapts ImageManager to pixmaps instead.
 */
#include "ui/imagekit/LegacyImageLoader.h"

#include "core/log/Log.h"
#include "net/NetworkAccess.h"
#include "ui/cache/BubblePixmapCache.h"
#include "ui/imagekit/ImageBytes.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/imagekit/ImageManager.h"
#include "ui/imagekit/LegacyImageDiskCache.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QWidget>
#include <QtConcurrentRun>

#include <cmath>

namespace uiutils {

namespace {

constexpr const char* kTag = "ImageTrace";

using ResultCallback = std::function<void(const LegacyImageLoader::Result&)>;
using PixmapCallback = std::function<void(const QPixmap&)>;

// The guarded pointer turns null when its object is destroyed, which lets deliver skip callers
// that are gone.
struct PendingCallback {
    QPointer<QObject> context;
    ResultCallback callback;
};

// Keyed by the address exactly as given. The presence of a key, even with an empty list, means
// that a load is under way.
QHash<QString, QList<PendingCallback>>& pendingRequests()
{
    static QHash<QString, QList<PendingCallback>> pending;
    return pending;
}

QHash<QString, QPixmap>& localPixmaps()
{
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

/// QPixmap opens paths and resources, not addresses: "file:" and "qrc:" become what they name.
QString pixmapPath(const QString& source)
{
    const QUrl url(source);
    if (url.scheme().compare("file", Qt::CaseInsensitive) == 0)
        return url.toLocalFile();
    if (url.scheme().compare("qrc", Qt::CaseInsensitive) == 0)
        return ":" + url.path(QUrl::FullyDecoded);
    return source;
}

QPixmap loadLocal(const QString& source)
{
    return lumiaro::readPixmapFile(pixmapPath(source));
}

// Rounds without a minimum, so 300x200 at 1.5 becomes 450x300 while a side of 0 stays 0 and is
// turned down by isValidSize.
QSize physicalOf(const QSize& logical, double dpr)
{
    return {static_cast<int>(std::round(logical.width() * dpr)),
            static_cast<int>(std::round(logical.height() * dpr))};
}

bool isValidSize(const QSize& size)
{
    return size.width() >= 1 && size.height() >= 1;
}

void deliver(const QString& url, const LegacyImageLoader::Result& result)
{
    // The entry is taken out before any callback runs, so one that asks for the same address again
    // starts a new load instead of joining a finished one.
    const QList<PendingCallback> callbacks = pendingRequests().take(url);
    for (const PendingCallback& pending : callbacks) {
        if (pending.context && pending.callback)
            pending.callback(result);
    }
}

void decodeDownload(const QString& url, const QByteArray& bytes)
{
    // The watcher lives on the calling thread, so its finished handler runs there. That matters
    // because only QImage may be used on the pool thread; the pixmap has to be made back here.
    auto* watcher = new QFutureWatcher<QImage>(QCoreApplication::instance());
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher, [watcher, url, bytes] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        LegacyImageLoader::Result result;
        // A null image leaves the default result, which still goes to deliver so that the waiting
        // callers hear of the failure.
        if (!image.isNull())
            result = {QPixmap::fromImage(image), bytes, true};
        deliver(url, result);
    });
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [bytes] {
        QImage image;
        image.loadFromData(bytes);
        return image;
    }));
}

// Each way out leads to deliver, at once or after decoding. A path without it would leave the
// address pending, and later callers would join a load that never ends.
void onReplyFinished(QNetworkReply* reply, const QString& url)
{
    if (reply->error() != QNetworkReply::NoError) {
        writeLog(LogWarning, kTag,
                 "LegacyImageLoader::loadWithResult failed: url='%s', error=%d, msg='%s'",
                 utf8(url).constData(), int(reply->error()),
                 utf8(reply->errorString()).constData());
        deliver(url, {});
        return;
    }
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty()) {
        writeLog(LogWarning, kTag, "LegacyImageLoader::loadWithResult empty data: url='%s'",
                 utf8(url).constData());
        deliver(url, {});
        return;
    }
    writeLog(LogInfo, kTag, "LegacyImageLoader::loadWithResult success: url='%s', bytes=%lld",
             utf8(url).constData(), static_cast<long long>(bytes.size()));
    LegacyImageDiskCache::saveData(url, bytes);
    decodeDownload(url, bytes);
}

void finishBackgroundDecode(QObject* context, const QString& source, const QSize& physicalSize,
                            double dpr, const QByteArray& data, PixmapCallback callback)
{
    if (!callback)
        return;
    // Being a child of the context, the watcher is destroyed with it, and then neither the save
    // nor the callback happens. Without a context the application owns it.
    auto* watcher = new QFutureWatcher<QImage>(context ? context : QCoreApplication::instance());
    const QPointer<QObject> guard(context);
    // A null guard alone could mean that no context was given or that it has died; this flag keeps
    // the two apart, and only the second silences the callback.
    const bool hasContext = context != nullptr;
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, watcher,
                     [watcher, guard, hasContext, source, physicalSize, dpr, callback] {
                         watcher->deleteLater();
                         const QImage image = watcher->result();
                         QPixmap pixmap;
                         if (!image.isNull()) {
                             pixmap = QPixmap::fromImage(image);
                             // Stored under the same source, physical size and ratio that
                             // loadBackgroundPixmap looks up, so the next request of that size
                             // skips the decoding from full size.
                             LegacyImageDiskCache::saveScaled(source, pixmap, physicalSize, dpr);
                         }
                         if (!hasContext || guard)
                             callback(pixmap);
                     });
    // Set after the connection, so that the finished signal of a quick decode is not missed.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [data, physicalSize] {
        return lumiaro::decodeImageScaled(data, physicalSize);
    }));
}

void remember(const QString& source, const QPixmap& pixmap)
{
    BubblePixmapCache::instance().insert(source, pixmap, pixmap);
}

}

bool LegacyImageLoader::isRemote(const QString& source)
{
    return lumiaro::isHttpUrl(source);
}

// Tries the cheapest source first. Local files and cache hits call back before this returns and
// need no context; only a download does. Local pictures are not put in the memory cache, so each
// call reads them again.
void LegacyImageLoader::loadPixmap(QWidget* context, const QString& source,
                                   std::function<void(const QPixmap&)> callback)
{
    if (!callback)
        return;
    if (source.isEmpty()) {
        writeLog(LogWarning, kTag, "LegacyImageLoader::loadPixmap empty source");
        callback(QPixmap());
        return;
    }
    const bool remote = isRemote(source);
    writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap start: source='%s' remote=%d context=%p",
             utf8(source).constData(), int(remote), static_cast<void*>(context));
    if (!remote) {
        const QPixmap pixmap = loadLocal(source);
        writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap local loaded: source='%s' null=%d",
                 utf8(source).constData(), int(pixmap.isNull()));
        callback(pixmap);
        return;
    }
    if (const QPixmap cached = BubblePixmapCache::instance().find(source); !cached.isNull()) {
        writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap memory hit: source='%s'",
                 utf8(source).constData());
        callback(cached);
        return;
    }
    if (QPixmap stored; LegacyImageDiskCache::loadPixmap(source, &stored)) {
        writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap disk hit: source='%s' null=%d",
                 utf8(source).constData(), int(stored.isNull()));
        // Puts the disk hit into memory, so the next request for this source needs no file access
        // or decoding.
        remember(source, stored);
        callback(stored);
        return;
    }
    writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap no cache, will download: source='%s'",
             utf8(source).constData());
    if (!context) {
        writeLog(LogWarning, kTag, "LegacyImageLoader::loadPixmap null context: source='%s'",
                 utf8(source).constData());
        return;
    }
    loadWithResult(source, context, [source, callback](const Result& result) {
        if (!result.ok) {
            writeLog(LogWarning, kTag, "LegacyImageLoader::loadPixmap failed: source='%s'",
                     utf8(source).constData());
            callback(QPixmap());
            return;
        }
        writeLog(LogInfo, kTag, "LegacyImageLoader::loadPixmap success: source='%s'",
                 utf8(source).constData());
        remember(source, result.pixmap);
        callback(result.pixmap);
    });
}

// True means that a download was started or joined. On false the callback has not been kept and
// will not run, so the caller has to answer for itself.
bool LegacyImageLoader::loadWithResult(const QString& url, QObject* context,
                                       std::function<void(const Result&)> callback)
{
    if (url.isEmpty() || !context) {
        writeLog(LogWarning, kTag,
                 "LegacyImageLoader::loadWithResult invalid params: url='%s', context=%p",
                 utf8(url).constData(), static_cast<void*>(context));
        return false;
    }
    auto& pending = pendingRequests();
    // Joining comes before the address check because only an address that passed it ever gets an
    // entry. The joiner's own context guards its callback, not that of the first caller.
    if (const auto joined = pending.find(url); joined != pending.end()) {
        writeLog(LogInfo, kTag,
                 "LegacyImageLoader::loadWithResult already pending, append callback: url='%s'",
                 utf8(url).constData());
        if (callback)
            joined->append({context, std::move(callback)});
        return true;
    }
    // A picture address in a message comes from outside: it must never open a local file.
    const QUrl parsed = QUrl::fromUserInput(url);
    // fromUserInput turns a bare host name into an http address but a path into a "file" one, so
    // the scheme is checked on the parsed result rather than on the text.
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != "http" && scheme != "https")) {
        writeLog(LogWarning, kTag, "LegacyImageLoader::loadWithResult invalid url: url='%s'",
                 utf8(url).constData());
        return false;
    }
    // Creates the entry even without a callback: the download then only fills the disk cache, and
    // others can still join it.
    QList<PendingCallback>& callbacks = pending[url];
    if (callback)
        callbacks.append({context, std::move(callback)});
    writeLog(LogInfo, kTag, "LegacyImageLoader::loadWithResult start: url='%s'",
             utf8(url).constData());

    QNetworkRequest request(parsed);
    // Follows redirects from http to https but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = sharedNetworkAccessManager()->get(request);
    // deleteLater only acts once control is back in the event loop, so the handler connected next
    // can still read the reply.
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, url] { onReplyFinished(reply, url); });
    return true;
}

// Stays true while the downloaded bytes are being decoded, until deliver takes the entry.
bool LegacyImageLoader::isPending(const QString& url)
{
    return pendingRequests().contains(url);
}

void LegacyImageLoader::loadBackgroundPixmap(QWidget* context, const QString& source,
                                             const QSize& logicalSize, double dpr,
                                             std::function<void(const QPixmap&)> callback)
{
    if (!callback)
        return;
    if (source.isEmpty()) {
        callback(QPixmap());
        return;
    }
    const QSize physical = physicalOf(logicalSize, dpr);
    if (!isRemote(source)) {
        QPixmap pixmap = loadLocal(source);
        // The inner call works out the covering size and the outer one applies it as it is. An
        // 800x600 picture for 400x400 becomes 533x400: the target is covered, and the overhang is
        // not cropped here.
        if (!pixmap.isNull() && isValidSize(physical) && physical != pixmap.size())
            pixmap = pixmap.scaled(pixmap.size().scaled(physical, Qt::KeepAspectRatioByExpanding),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        callback(pixmap);
        return;
    }
    if (!context) {
        writeLog(LogWarning, kTag,
                 "LegacyImageLoader background remote load skipped: null context, url='%s'",
                 utf8(source).constData());
        callback(QPixmap());
        return;
    }
    // A variant of this very size needs no scaling; the stored download comes next, and the
    // network last. A physical size with a side of 0 finds no variant.
    if (QPixmap scaled; LegacyImageDiskCache::loadScaled(source, physical, dpr, &scaled)) {
        callback(scaled);
        return;
    }
    if (QByteArray bytes; LegacyImageDiskCache::loadData(source, &bytes)) {
        finishBackgroundDecode(context, source, physical, dpr, bytes, std::move(callback));
        return;
    }
    const QPointer<QWidget> guard(context);
    // The lambda takes a copy of the callback, so the original is still there for the case that
    // nothing was started.
    const bool started = loadWithResult(
        source, context, [guard, source, physical, dpr, callback](const Result& result) {
            if (!result.ok) {
                writeLog(LogWarning, kTag, "LegacyImageLoader background network failed: url='%s'",
                         utf8(source).constData());
                callback(QPixmap());
                return;
            }
            if (result.data.isEmpty()) {
                writeLog(LogWarning, kTag, "LegacyImageLoader background network empty: url='%s'",
                         utf8(source).constData());
                callback(QPixmap());
                return;
            }
            // Decodes the bytes anew at the target size rather than using the full-size pixmap.
            // deliver has just checked the context, so the guard still holds it here.
            finishBackgroundDecode(guard.data(), source, physical, dpr, result.data, callback);
        });
    if (!started)
        callback(QPixmap());
}

// A hit is returned without looking at the file, so later changes to it are not seen. Failures are
// not kept, so a file that was missing is tried again on the next call.
QPixmap LegacyImageLoader::loadLocalCached(const QString& path)
{
    if (path.isEmpty())
        return {};
    auto& pixmaps = localPixmaps();
    if (const auto hit = pixmaps.constFind(path); hit != pixmaps.cend())
        return *hit;
    const QPixmap pixmap = loadLocal(path);
    if (!pixmap.isNull())
        pixmaps.insert(path, pixmap);
    return pixmap;
}

}

// The result is passed along with the pixmap so that a caller who gets a null one can read the
// error. An empty callback does not stop the load itself.
ImageCancelToken loadPixmap(const ImageRequest& request, QObject* context,
                            std::function<void(const QPixmap&, const ImageResult&)> callback)
{
    return ImageManager::load(request, context, [callback](const ImageResult& result) {
        if (!callback)
            return;
        callback(result.succeeded() ? QPixmap::fromImage(result.image) : QPixmap(), result);
    });
}
