#include "ui/imagekit/ImageFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmapCache>
#include <QThread>
#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrentRun>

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
    const QString key = QStringLiteral("lumiaro_file_%1_%2_%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified(QTimeZone::UTC).toSecsSinceEpoch())
                            .arg(info.size());
    QPixmap pixmap;
    if (cached && QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap::fromImage(readImageFile(path));
    if (cached && !pixmap.isNull())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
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
