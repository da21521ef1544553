#include "ui/imagekit/ImageFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPixmapCache>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrentMap>
#include <QtConcurrentRun>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace lumiaro {

namespace {

/// `name` as a wildcard that matches only itself.
QString literalWildcard(const QString& name)
{
    QString escaped;
    escaped.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'*' || c == u'?' || c == u'[')
            escaped += u'[' + QString(c) + u']';
        else
            escaped += c;
    }
    return escaped;
}

/// Whether a file named `path` and a further suffix exists: where `path` itself cannot be opened,
/// the ordinary read looks for `path` with the suffix of each format it knows, and learning those
/// formats loads every plug-in.
bool suffixedNameExists(const QString& path)
{
    const QFileInfo info(path);
    return !QDir(info.path())
                .entryList({literalWildcard(info.fileName()) + ".*"},
                           QDir::Files | QDir::Hidden | QDir::System)
                .isEmpty();
}

/// As `QImageReader(path)` leaves it.
void openAsUsual(QImageReader& reader, const QString& path)
{
    reader.setFormat(QByteArray());
    reader.setAutoDetectImageFormat(true);
    reader.setFileName(path);
}

/// Whether `reader` reads the readable file as the format its suffix names, and only as that one.
bool openAsNamed(QImageReader& reader, const QString& path)
{
    const QFileInfo info(path);
    const QByteArray format = info.suffix().toLower().toLatin1();
    if (format.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setFileName(path);
    return reader.canRead();
}

/// `openImageFile`, but false, without asking the plug-ins, for a name under which the ordinary
/// read finds nothing: no such file, and no file of that name with a further suffix.
bool openToRead(QImageReader& reader, const QString& path)
{
    if (openAsNamed(reader, path))
        return true;
    if (!QFileInfo::exists(path) && !suffixedNameExists(path))
        return false;
    openAsUsual(reader, path);
    return true;
}

/// Adds the pictures of the file to `icon` as `QIcon::addFile` adds them.
void addIconFile(QIcon& icon, const QString& path)
{
    QImageReader reader;
    if (!openToRead(reader, path) || reader.format().isEmpty())
        return;
    for (QImage image = reader.read(); image.size().isValid(); image = reader.read()) {
        icon.addPixmap(QPixmap::fromImage(std::move(image)));
        if (!reader.jumpToNextImage())
            break;
    }
}

/// The pixmap cache's key of the file as it is now: a changed file has another.
QString pixmapKey(const QFileInfo& info)
{
    return QStringLiteral("lumiaro_file_%1_%2_%3")
        .arg(info.absoluteFilePath(),
             QString::number(info.lastModified(QTimeZone::UTC).toSecsSinceEpoch()),
             QString::number(info.size()));
}

/// What `QPixmap::fromImage` makes of `image` on the raster backend where that costs a pass over
/// the pixels, done on the worker: a picture with alpha is kept premultiplied.
QImage asPixmapKeepsIt(QImage image)
{
    if (image.format() == QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

/// Pictures decoded on a worker ahead of their reads on the GUI thread, each taken once.
class WarmPictures {
public:
    static WarmPictures& instance()
    {
        static WarmPictures pictures;
        return pictures;
    }

    /// Whether `path` was not queued before and is now. GUI thread.
    bool queue(const QString& path)
    {
        const std::lock_guard lock(m_mutex);
        if (m_pictures.contains(path))
            return false;
        m_pictures.insert(path, {});
        return true;
    }

    /// Decodes `path` unless its read came first and decodes it itself. Worker.
    void decode(const QString& path)
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_pictures.find(path);
            if (found == m_pictures.end() || found->stage != Stage::Queued)
                return;
            found->stage = Stage::Decoding;
        }
        const QFileInfo info(path);
        QString key = pixmapKey(info);
        QImage image = asPixmapKeepsIt(readImageFile(path));
        {
            const std::lock_guard lock(m_mutex);
            WarmPicture& picture = m_pictures[path];
            picture = {Stage::Decoded, std::move(key), std::move(image)};
        }
        m_decoded.notify_all();
    }

    /// The picture decoded for `path` while it was the file that `key` names, once; waits while
    /// it is being decoded. Empty when it was not decoded, or for another version of the file:
    /// the worker then leaves it to the caller. Any thread.
    std::optional<QImage> take(const QString& path, const QString& key)
    {
        std::unique_lock lock(m_mutex);
        auto found = m_pictures.find(path);
        if (found == m_pictures.end())
            return std::nullopt;
        m_decoded.wait(lock, [&] {
            found = m_pictures.find(path);
            return found->stage != Stage::Decoding;
        });
        WarmPicture picture = std::move(*found);
        m_pictures.erase(found);
        if (picture.stage != Stage::Decoded || picture.key != key)
            return std::nullopt;
        return std::move(picture.image);
    }

    /// Drops every picture not being decoded now. GUI thread.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_pictures.removeIf(
            [](const auto& picture) { return picture.value().stage != Stage::Decoding; });
    }

private:
    enum class Stage { Queued, Decoding, Decoded };

    struct WarmPicture {
        Stage stage = Stage::Queued;
        QString key;
        QImage image;
    };

    std::mutex m_mutex;
    std::condition_variable m_decoded;
    QHash<QString, WarmPicture> m_pictures;
};

/// The files read on the GUI thread while noting, in the order of their first reads.
struct NotedReads {
    bool noting = false;
    QStringList paths;
    QSet<QString> seen;
};

NotedReads& notedReads()
{
    static NotedReads reads;
    return reads;
}

void note(const QString& path)
{
    NotedReads& reads = notedReads();
    if (!reads.noting || reads.seen.contains(path))
        return;
    reads.seen.insert(path);
    reads.paths.append(path);
}

}

void openImageFile(QImageReader& reader, const QString& path)
{
    if (!openAsNamed(reader, path))
        openAsUsual(reader, path);
}

QImage readImageFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader;
    if (!openToRead(reader, path))
        return {};
    return reader.read();
}

QPixmap readPixmapFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // As `QPixmap::load`: a file named with a suffix that is not there is not looked for further.
    if (!info.completeSuffix().isEmpty() && !info.exists())
        return {};
    const QCoreApplication* application = QCoreApplication::instance();
    const bool cached = application && application->thread() == QThread::currentThread();
    const QString key = pixmapKey(info);
    QPixmap pixmap;
    if (cached)
        note(path);
    if (cached && QPixmapCache::find(key, &pixmap))
        return pixmap;
    std::optional<QImage> warmed;
    if (cached)
        warmed = WarmPictures::instance().take(info.absoluteFilePath(), key);
    pixmap = QPixmap::fromImage(warmed ? std::move(*warmed) : readImageFile(path));
    if (cached && !pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QImage readWarmImageFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (std::optional<QImage> warmed =
            WarmPictures::instance().take(info.absoluteFilePath(), pixmapKey(info)))
        return std::move(*warmed);
    return readImageFile(path);
}

QFuture<void> warmPixmapFiles(const QStringList& paths)
{
    QStringList queued;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!path.isEmpty() && info.isFile()
            && WarmPictures::instance().queue(info.absoluteFilePath()))
            queued.append(info.absoluteFilePath());
    }
    // The map works on the list in place: the task keeps it for as long as the map runs.
    return QtConcurrent::run(QThreadPool::globalInstance(), [queued = std::move(queued)]() mutable {
        QtConcurrent::blockingMap(QThreadPool::globalInstance(), queued, [](const QString& path) {
            WarmPictures::instance().decode(path);
        });
    });
}

void releaseWarmPixmapFiles()
{
    WarmPictures::instance().release();
}

void beginNotingPixmapReads()
{
    notedReads() = {.noting = true};
}

QStringList endNotingPixmapReads()
{
    return std::exchange(notedReads(), {}).paths;
}

QFuture<void> preloadImagePlugins()
{
    static const QFuture<void> loading = QtConcurrent::run(QThreadPool::globalInstance(), [] {
        // Bytes that no format claims: the reader asks every plug-in whether they are its own.
        QByteArray unknown(16, '\0');
        QBuffer device(&unknown);
        device.open(QIODevice::ReadOnly);
        QImageReader(&device).canRead();
    });
    return loading;
}

QIcon readIconFile(const QString& path)
{
    // An icon file holds pictures of several sizes, each with a size of its own, which the icon's
    // own reading keeps apart.
    if (path.isEmpty() || QFileInfo(path).suffix().compare(u"ico", Qt::CaseInsensitive) == 0)
        return QIcon(path);
    QIcon icon;
    addIconFile(icon, path);
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (const QString larger =
            qt_findAtNxFile(path, application ? application->devicePixelRatio() : 1.0);
        larger != path)
        addIconFile(icon, larger);
    return icon;
}

}
