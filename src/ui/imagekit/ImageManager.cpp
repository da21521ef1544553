/*
 * Takes a picture request through memory, disk, download and decode, and gives one result to all
 * who asked for the same key meanwhile. A load is answered from memory, joins the pending entry of
 * its key, or opens one and starts a disk lookup. A miss there leads to a download for a remote
 * source, then to a decode, and finish closes the entry. Disk lookups and decodes run on a pool
 * and come back as queued calls to the owner's thread. The later steps carry only the key, look
 * the entry up again and stop when it is gone.
 */
#include "ui/imagekit/ImageManager.h"

#include "core/log/Log.h"
#include "download/VyrDownloadManager.h"
#include "ui/imagekit/ImageDecoder.h"
#include "ui/imagekit/ImageDiskCache.h"
#include "ui/imagekit/ImageHashing.h"
#include "ui/imagekit/ImageMemoryCache.h"
#include "ui/imagekit/ImageSourcePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

constexpr const char* kTag = "ImageKit";
constexpr int kPoolExpiryMs = 30000;
constexpr qint64 kMaxCacheCapacity = ImageMemoryCache::kMaxCapacity;
constexpr int kShortKeyLength = 12;
// QThreadPool runs higher numbers first and gives 0 by default, so queued writes go ahead of
// queued lookups and decodes.
constexpr int kStorePriority = 1;
/// Ahead of everything: freeing a picture gives its memory back and takes a moment.

using ull = unsigned long long;

// One caller waiting for a picture. The state is shared with the token that the caller holds, so a
// cancellation made there is seen here.
struct Subscriber {
    std::shared_ptr<ImageCancelToken::OperationState> state;
    QPointer<QObject> context;
    // A null QPointer alone cannot tell a destroyed context from one never given; without this
    // flag, callers that pass no context would count as gone.
    bool hasContext = false;
    ImageCallback callback;

    bool isActive() const { return state && !state->cancelled && (!hasContext || context); }
};

QByteArray shortKey(const QString& key)
{
    // The log calls use constData() of the returned array, which lives until the end of that
    // call's statement; keeping the pointer longer would leave it dangling.
    return key.left(kShortKeyLength).toLatin1();
}

/// Log lines never show a query, which may carry a signature.
QByteArray printable(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment).toUtf8();
}

// Tells files that the downloader placed from the user's own: startDecode deletes an undecodable
// file only when this is true, so a local picture that fails stays on disk.
bool isDownloaded(ImageSource source)
{
    return source == ImageSource::Network || source == ImageSource::DownloadedBefore;
}

/// A sound picture too large to decode, which a fresh download would not change.
bool exceedsLimit(QSize natural, qint64 maxPixels)
{
    // The limit itself is still allowed: at the default 104857600, 10240 x 10240 passes and 10241
    // x 10240 does not. The product is taken in 64 bits because 50000 x 50000 overflows an int. An
    // unknown size never exceeds.
    return maxPixels > 0 && natural.width() > 0 && natural.height() > 0
           && qint64(natural.width()) * natural.height() > maxPixels;
}

ImageResult refusal()
{
    return {.error = ImageError::Refused};
}

// 2 is the most urgent and 0 the least; 1 and any number outside that range give the normal
// priority.
VyrDownloadPriority downloadPriority(int priority)
{
    switch (priority) {
    case 2:
        return VyrDownloadPriority::UserInteractive;
    case 0:
        return VyrDownloadPriority::Utility;
    default:
        return VyrDownloadPriority::Normal;
    }
}

// Works on its own copy, so the caller's values stay as given. A cache root of nothing but spaces
// counts as empty.
ImageKitConfig usable(ImageKitConfig config)
{
    if (config.memoryLimitBytes < 1)
        config.memoryLimitBytes = ImageKitConfig::kDefaultMemoryLimitBytes;
    if (config.maxDecodePixels < 1)
        config.maxDecodePixels = ImageKitConfig::kDefaultMaxDecodePixels;
    config.cacheRoot = config.cacheRoot.trimmed();
    if (config.cacheRoot.isEmpty())
        config.cacheRoot = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                               .filePath("imagekit");
    config.cacheRoot = QDir::cleanPath(config.cacheRoot);
    // A bad thread count becomes 1, not the default: 0 or -3 gives one thread, while 4 stays 4.
    config.decodeThreads = std::max(config.decodeThreads, 1);
    return config;
}

/// An active subscriber is called; any other is only marked done.
void deliverTo(const Subscriber& subscriber, const ImageResult& result)
{
    if (!subscriber.state)
        return;
    if (subscriber.isActive()) {
        // Set before the callback runs, so that code inside it already finds the request finished.
        subscriber.state->finished = true;
        if (subscriber.callback)
            subscriber.callback(result);
        return;
    }
    subscriber.state->finished = true;
    writeLog(LogDebug, kTag, "callback suppressed id=%llu, cancelled=%d",
             static_cast<ull>(subscriber.state->id), int(subscriber.state->cancelled.load()));
}

}

struct ImageManager::Impl {
    // One picture in work and everyone waiting for it. The request is that of the first caller;
    // those who join later add only themselves, so their priority does not change the download.
    struct PendingRequest {
        QString key;
        ImageRequest request;
        QList<Subscriber> subscribers;

        bool hasActiveSubscriber() const
        {
            // One caller still interested is enough to carry on for; the pipeline gives up only
            // when all have cancelled or lost their context.
            return std::ranges::any_of(subscribers, &Subscriber::isActive);
        }
    };

    /// What a decode on the pool hands back.
    struct Decoded {
        QString key;
        QString path;
        ImageSource source = ImageSource::None;
        ImageDecoder::Output output;
    };

    explicit Impl(ImageManager* manager)
        : owner(manager)
    {
    }

    void apply(const ImageKitConfig& given);
    /// Drops what waits on the pool and waits for what runs there.
    void endWork()
    {
        // A decode already running may still queue its disk write after this clear; waitForDone
        // waits for that too.
        pool.clear();
        pool.waitForDone();
        releases.waitForDone();
    }
    ImageCancelToken load(const ImageRequest& request, QObject* context, ImageCallback callback);

    void post(const Subscriber& subscriber, const ImageResult& result);
    // Null when the key is not pending. The returned pointer keeps the entry alive even after
    // finish has taken it out of the table.
    std::shared_ptr<PendingRequest> find(const QString& key) const { return pending.value(key); }
    void startDiskLookup(const QString& key);
    void onDiskLookup(const QString& key, bool hit, QImage image, const QString& error);
    void startDownload(const QString& key);
    void onDownloaded(const QString& key, const VyrDownloadResult& download);
    void startDecode(const QString& key, const QString& path, ImageSource source);
    void onDecoded(const Decoded& decoded);
    void finish(const QString& key, const ImageResult& result);

    // Receiver of every queued call: Qt delivers them on its thread and drops those still waiting
    // when it is destroyed.
    ImageManager* owner;
    qint64 memoryLimitBytes = ImageKitConfig::kDefaultMemoryLimitBytes;
    QString cacheRoot;
    qint64 maxDecodePixels = ImageKitConfig::kDefaultMaxDecodePixels;
    int decodeThreads = ImageKitConfig::kDefaultDecodeThreads;
    // Set by the first load and cleared only by resetForTests; while it is set, configure is
    // refused.
    bool started = false;
    quint64 nextId = 1;
    QThreadPool pool;
    /// Frees the pictures that leave the memory cache: apart from the pool, so that they neither
    /// wait behind decodes nor count as the work in flight.
    QThreadPool releases;
    // Its releaser starts tasks on `releases`, so it is declared after that pool and is destroyed
    // before it.
    std::unique_ptr<ImageMemoryCache> memoryCache;
    QString diskRoot;
    // At most one entry for a key: load inserts it and finish takes it out.
    QHash<QString, std::shared_ptr<PendingRequest>> pending;
};

void ImageManager::Impl::apply(const ImageKitConfig& given)
{
    const ImageKitConfig config = usable(given);
    memoryLimitBytes = config.memoryLimitBytes;
    cacheRoot = config.cacheRoot;
    maxDecodePixels = config.maxDecodePixels;
    decodeThreads = config.decodeThreads;
    // Builds a new cache, so pictures held by an earlier one are dropped from memory.
    memoryCache = std::make_unique<ImageMemoryCache>(
        std::clamp<qint64>(memoryLimitBytes, 0, kMaxCacheCapacity));
    // A full-HD picture that an insertion evicts took the GUI thread up to twenty milliseconds to
    // free; a thread of the kit's own frees it instead.
    memoryCache->setReleaser([this](QList<QImage> pictures) {
        // The pixels are freed here only if this list holds the last reference; a picture that a
        // caller still has is shared and stays alive with it.
        releases.start([pictures = std::move(pictures)]() mutable { pictures.clear(); });
    });
    diskRoot = cacheRoot;
    writeLog(LogInfo, kTag, "initialized root='%s', limit=unbounded, eviction=disabled",
             qUtf8Printable(diskRoot));
    pool.setMaxThreadCount(decodeThreads);
    pool.setExpiryTimeout(kPoolExpiryMs);
    releases.setMaxThreadCount(1);
    releases.setExpiryTimeout(kPoolExpiryMs);
    writeLog(LogInfo, kTag,
             "configured cacheRoot='%s', memoryLimitBytes=%lld, maxDecodePixels=%lld, "
             "decodeThreads=%d",
             qUtf8Printable(cacheRoot), static_cast<long long>(memoryLimitBytes),
             static_cast<long long>(maxDecodePixels), decodeThreads);
}

// Tries the cheapest answer first: memory, then a pipeline already running for the key, then a new
// one. Every path returns the token at once and leaves the callback for later, so a caller can
// store the token before its result comes.
ImageCancelToken ImageManager::Impl::load(const ImageRequest& request, QObject* context,
                                          ImageCallback callback)
{
    // A refused request counts as the first one too, and closes configure.
    started = true;
    const quint64 id = nextId++;
    const ImageCancelToken token = ImageCancelToken::create(id);
    const Subscriber subscriber{token.state(), context, context != nullptr, std::move(callback)};

    // The pending table and its subscriber lists have no lock; they rely on being used from the
    // owner's thread alone.
    if (QThread::currentThread() != owner->thread()) {
        writeLog(LogWarning, kTag, "ImageManager::load must be called on the GUI thread");
        post(subscriber, refusal());
        return token;
    }
    if (!request.hasSource()) {
        writeLog(LogWarning, kTag,
                 "request rejected id=%llu: ImageKit accepts HTTP(S), qrc, file URLs and local "
                 "paths",
                 static_cast<ull>(id));
        post(subscriber, refusal());
        return token;
    }
    const QString key = request.cacheKey();

    if (std::optional<ImageResult> hit = memoryCache->lookup(key)) {
        // An animated entry refers to its file by localPath. When that file is gone the entry is
        // dropped, and the request goes on below as a miss, which can fetch or decode it again.
        if (hit->animated && !QFileInfo::exists(hit->localPath)) {
            memoryCache->remove(key);
        } else {
            // `hit` is a copy, so the cached entry keeps the source it was first loaded from.
            hit->source = ImageSource::Memory;
            writeLog(LogInfo, kTag, "memory hit id=%llu, key=%s, url='%s'", static_cast<ull>(id),
                     shortKey(key).constData(), printable(request.source).constData());
            post(subscriber, *hit);
            return token;
        }
    }

    if (const std::shared_ptr<PendingRequest> joined = find(key)) {
        // Joining also revives a pipeline whose callers have all cancelled: if A cancels and B
        // joins before the lookup ends, the next check finds B active and goes on.
        joined->subscribers.append(subscriber);
        writeLog(LogInfo, kTag, "request coalesced id=%llu, key=%s, subscriberCount=%d",
                 static_cast<ull>(id), shortKey(key).constData(),
                 static_cast<int>(joined->subscribers.size()));
        return token;
    }

    // Must be in the table before any result arrives, since a step that finds no entry for its key
    // ends silently and nobody would be called.
    pending.insert(key,
                   std::make_shared<PendingRequest>(PendingRequest{key, request, {subscriber}}));
    const QSize target = request.physicalSize();
    writeLog(LogInfo, kTag, "request started id=%llu, key=%s, url='%s', target=%dx%d",
             static_cast<ull>(id), shortKey(key).constData(), printable(request.source).constData(),
             target.width(), target.height());
    startDiskLookup(key);
    return token;
}

// Whether the subscriber is still active is decided when the call is delivered, not here, so a
// cancellation made in between still suppresses the callback.
void ImageManager::Impl::post(const Subscriber& subscriber, const ImageResult& result)
{
    QMetaObject::invokeMethod(
        owner, [subscriber, result] { deliverTo(subscriber, result); }, Qt::QueuedConnection);
}

void ImageManager::Impl::startDiskLookup(const QString& key)
{
    // The worker gets copies of the key and root and uses `this` only to post back. endWork waits
    // for it before the destructor goes on, so the pointer stays valid while it runs.
    pool.start([this, key, root = diskRoot] {
        QImage image;
        QString error;
        const bool hit = ImageDiskCache::lookupVariant(root, key, &image, &error);
        QMetaObject::invokeMethod(
            owner, [this, key, hit, image, error] { onDiskLookup(key, hit, image, error); },
            Qt::QueuedConnection);
    });
}

void ImageManager::Impl::onDiskLookup(const QString& key, bool hit, QImage image,
                                      const QString& error)
{
    const std::shared_ptr<PendingRequest> request = find(key);
    if (!request)
        return;
    if (!request->hasActiveSubscriber()) {
        writeLog(LogInfo, kTag, "pipeline stopped after disk lookup: no active subscribers, key=%s",
                 shortKey(key).constData());
        // Nobody is left to call: the empty result closes the entry, and deliverTo just marks each
        // subscriber finished.
        finish(key, {});
        return;
    }
    if (hit) {
        // The ratio comes from the request: a variant of 400 x 200 pixels at ratio 2 is drawn 200
        // x 100 units large.
        image.setDevicePixelRatio(request->request.devicePixelRatio);
        writeLog(LogInfo, kTag, "disk variant hit key=%s", shortKey(key).constData());
        // A variant is the processed picture alone, so this result names neither a local path nor
        // a natural size.
        finish(key, {.image = image, .source = ImageSource::DiskVariant});
        return;
    }
    // An unreadable variant is no failure of the request: it is logged and then treated like a
    // miss, and the picture is made again from its source.
    if (!error.isEmpty())
        writeLog(LogWarning, kTag, "disk variant ignored key=%s, error='%s'",
                 shortKey(key).constData(), qUtf8Printable(error));
    else
        writeLog(LogDebug, kTag, "disk variant miss key=%s", shortKey(key).constData());

    if (request->request.isRemote()) {
        startDownload(key);
        return;
    }
    const QString path = localPathOf(request->request.source);
    writeLog(LogInfo, kTag, "local decode submitted key=%s, path='%s'", shortKey(key).constData(),
             qUtf8Printable(path));
    startDecode(key, path, ImageSource::Local);
}

void ImageManager::Impl::startDownload(const QString& key)
{
    const std::shared_ptr<PendingRequest> request = find(key);
    if (!request)
        return;
    if (!request->hasActiveSubscriber()) {
        finish(key, {});
        return;
    }
    // The downloader names a file after the address's last segment and counts an existing file
    // as done, so two addresses that end alike ("a/card.png", "b/card.png") get folders of their
    // own, or the second would be refused or be given the first one's picture.
    constexpr qsizetype kFolderNameLength = 32;
    // The folder depends on the address alone, not on the request's key, so a repeated load finds
    // the file downloaded earlier. 32 of the 64 digits are kept, which is 128 bits of the hash.
    const QString directory =
        ImageDiskCache::downloadDirectory(diskRoot) + '/'
        + sha256Hex(canonicalSource(request->request.source)).left(kFolderNameLength);
    writeLog(LogInfo, kTag, "download submitted key=%s, url='%s', directory='%s'",
             shortKey(key).constData(), printable(request->request.source).constData(),
             qUtf8Printable(directory));
    // The kit never cancels a download: another page may want the same file soon.
    VyrDownloadManager::instance().submit(
        request->request.source, directory, {},
        [manager = QPointer<ImageManager>(owner), key](const VyrDownloadResult& download) {
            // A download can outlive the manager, as endWork waits only for the pools; the
            // QPointer is null by then and the result is dropped.
            if (manager)
                manager->d->onDownloaded(key, download);
        },
        downloadPriority(request->request.priority));
}

void ImageManager::Impl::onDownloaded(const QString& key, const VyrDownloadResult& download)
{
    const std::shared_ptr<PendingRequest> request = find(key);
    if (!request)
        return;
    if (!download.ok()) {
        writeLog(LogWarning, kTag, "download failed key=%s, status=%d, error=%d",
                 shortKey(key).constData(), download.status, int(download.error));
        // Failures are not remembered: the entry goes, and the next load of this key starts from
        // the disk lookup again.
        finish(key, {.error = ImageError::DownloadFailed});
        return;
    }
    if (!request->hasActiveSubscriber()) {
        writeLog(LogInfo, kTag, "decode skipped after download: no active subscribers, key=%s",
                 shortKey(key).constData());
        // The downloaded file is left in its folder, so a later load of the address can use it
        // without another transfer.
        finish(key, {});
        return;
    }
    writeLog(LogInfo, kTag, "download completed key=%s, fromCache=%d, path='%s'",
             shortKey(key).constData(), int(download.fromCache), qUtf8Printable(download.path));
    startDecode(key, download.path,
                download.fromCache ? ImageSource::DownloadedBefore : ImageSource::Network);
}

// Decodes on the pool with copies of the request and limits, then does three things in order:
// removes a broken download, posts the result, and queues the disk write.
void ImageManager::Impl::startDecode(const QString& key, const QString& path, ImageSource source)
{
    const std::shared_ptr<PendingRequest> request = find(key);
    if (!request)
        return;
    pool.start([this, key, path, source, copy = request->request, root = diskRoot,
                limit = maxDecodePixels] {
        Decoded decoded{key, path, source, ImageDecoder::decode(path, copy, limit)};
        const bool failed = !decoded.output.error.isEmpty() || decoded.output.image.isNull();
        // storeVariant takes a single QImage, so an animated picture is not written as a variant;
        // once out of memory it is decoded from its file again.
        const bool storable = !failed && !decoded.output.animated;
        // The downloader counts a file that is there as done: a download that is no picture (an
        // error page, a cut-off transfer) would otherwise fail every later load of the address.
        if (failed && isDownloaded(source) && !exceedsLimit(decoded.output.naturalSize, limit)
            && QFile::remove(path))
            writeLog(LogWarning, kTag, "undecodable download removed key=%s, path='%s'",
                     shortKey(key).constData(), qUtf8Printable(path));
        // Taken before `decoded` is moved into the call below, which leaves it empty. QImage
        // shares its pixels, so this copies no picture.
        const QImage image = decoded.output.image;
        const QByteArray format = decoded.output.sourceFormat;
        // Posted before the write is queued, so callers do not wait for the disk.
        QMetaObject::invokeMethod(
            owner, [this, decoded = std::move(decoded)] { onDecoded(decoded); },
            Qt::QueuedConnection);
        // Ahead of further decodes, so that pictures waiting to be written never pile up.
        if (storable)
            pool.start([root, key, image,
                        format] { ImageDiskCache::storeVariant(root, key, image, format); },
                       kStorePriority);
    });
}

void ImageManager::Impl::onDecoded(const Decoded& decoded)
{
    if (!find(decoded.key))
        return;
    const ImageDecoder::Output& output = decoded.output;
    if (output.image.isNull() || !output.error.isEmpty()) {
        writeLog(LogWarning, kTag, "decode failed key=%s, error='%s'",
                 shortKey(decoded.key).constData(), qUtf8Printable(output.error));
        // The natural size goes along with the error, so a caller can tell a picture refused for
        // its size from one that could not be read at all.
        finish(decoded.key, {.error = ImageError::DecodeFailed,
                             .localPath = decoded.path,
                             .source = decoded.source,
                             .naturalSize = output.naturalSize});
        return;
    }
    finish(decoded.key, {.image = output.image,
                         .animated = output.animated,
                         .localPath = decoded.path,
                         .source = decoded.source,
                         .naturalSize = output.naturalSize});
}

// Closes a request in a fixed order: out of the table, into memory if it succeeded, then to the
// subscribers.
void ImageManager::Impl::finish(const QString& key, const ImageResult& result)
{
    const std::shared_ptr<PendingRequest> request = pending.take(key);
    if (!request)
        return;
    if (result.succeeded())
        memoryCache->insert(key, result);
    writeLog(LogInfo, kTag,
             "request finished key=%s, success=%d, source=%d, animated=%d, subscriberCount=%d",
             shortKey(key).constData(), int(result.succeeded()), int(result.source),
             int(result.animated), static_cast<int>(request->subscribers.size()));
    // A callback may load the same key again. As the entry has left the table, that load cannot
    // append to the list being walked here; after a success it is normally answered from memory.
    for (const Subscriber& subscriber : std::as_const(request->subscribers))
        deliverTo(subscriber, result);
}

ImageManager::ImageManager()
    : d(std::make_unique<Impl>(this))
{
    d->apply({});
    // The first call of instance() may come from a worker thread. Queued calls run on the
    // manager's thread and load compares against it, so it must be the application's.
    if (QCoreApplication* application = QCoreApplication::instance();
        application && application->thread() != thread())
        moveToThread(application->thread());
}

ImageManager::~ImageManager()
{
    // Tasks on the pools use this object's members, so they must end before anything is torn down.
    d->endWork();
    // No callback runs for what is still pending.
    d->pending.clear();
}

ImageManager& ImageManager::instance()
{
    static ImageManager manager;
    // A decode scales on the application's own threads: what still runs when the application
    // ends must end first, not after it among the program's last destructors.
    static const bool endsWithTheApplication = [] {
        // Runs when the application object is destroyed. Being the initializer of a static, the
        // registration happens once, however often instance() is called.
        qAddPostRoutine([] { instance().d->endWork(); });
        return true;
    }();
    Q_UNUSED(endsWithTheApplication);
    return manager;
}

void ImageManager::configure(const ImageKitConfig& config)
{
    if (d->started) {
        writeLog(LogWarning, kTag, "configuration rejected after first request");
        return;
    }
    // Replaces the whole configuration: a field left unset goes to its default, not to the value
    // configured before.
    d->apply(config);
}

// Request ids keep counting across a reset, so those in the log stay distinct.
void ImageManager::resetForTests()
{
    d->endWork();
    d->pending.clear();
    d->started = false;
    d->apply({});
}

ImageCancelToken ImageManager::load(const ImageRequest& request, QObject* context,
                                    ImageCallback callback)
{
    return instance().d->load(request, context, std::move(callback));
}

qint64 ImageManager::memoryCacheBytes() const
{
    return d->memoryCache->currentBytes();
}

qint64 ImageManager::memoryLimitBytes() const
{
    // The limit in force, which is lower than the configured one where that exceeds what the cache
    // can count.
    return d->memoryCache->maxBytes();
}

int ImageManager::workInFlight() const
{
    // Counts running tasks only. Zero does not mean idle: tasks may be queued, and a request
    // waiting for its download occupies no thread of this pool.
    return d->pool.activeThreadCount();
}

ImageCancelToken loadImage(const QString& source, QObject* context, ImageCallback callback)
{
    return ImageManager::load(ImageRequest::fromSource(source), context, std::move(callback));
}
