/*
 * Stores finished pictures as one file per key and reads them back. Both directions take the path
 * from variantPath, so a picture is found again only under the same root and key. storeVariant
 * chooses PNG or JPEG from the picture and its source format; lookupVariant recognises the format
 * by content and restores the pixel layouts that ImageDecoder produces. A failed read or write is
 * logged and answered with false.
 */
#include "ui/imagekit/ImageDiskCache.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageDecoder.h"
#include "ui/imagekit/ImageHashing.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace {

constexpr const char* kTag = "ImageKit";
// The top of Qt's quality scale; JPEG still loses a little detail there.
constexpr int kLosslessJpegQuality = 100;

bool canWriteJpeg()
{
    static const bool supported = QImageWriter::supportedImageFormats().contains("jpeg");
    return supported;
}

// The comparison is exact, so the name must be in lower case, as ImageDecoder supplies it.
bool isPhotographicFormat(const QByteArray& format)
{
    for (const char* photographic : {"jpeg", "jpg", "webp", "heic", "heif", "avif"}) {
        if (format == photographic)
            return true;
    }
    return false;
}

}

QString ImageDiskCache::downloadDirectory(const QString& root)
{
    return QDir(root).filePath("originals");
}

QString ImageDiskCache::variantPath(const QString& root, const QString& key)
{
    return QDir(root).filePath("variants/" + sha256Hex(key));
}

bool ImageDiskCache::lookupVariant(const QString& root, const QString& key, QImage* image,
                                   QString* error)
{
    if (!image) {
        if (error)
            *error = "output image pointer is null";
        return false;
    }
    const QString path = variantPath(root, key);
    // A plain miss leaves `error` untouched, which tells it apart from an unreadable file.
    if (!QFileInfo::exists(path))
        return false;
    QImageReader reader(path);
    // variantPath adds no suffix, so the content has to tell PNG from JPEG.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QImage read = reader.read();
    if (read.isNull()) {
        const QString text =
            QString("failed to read variant '%1': %2").arg(path, reader.errorString());
        writeLog(LogWarning, kTag, "%s", qUtf8Printable(text));
        if (error)
            *error = text;
        return false;
    }
    *image = ImageDecoder::normalizeFormat(read);
    writeLog(LogDebug, kTag, "variant hit path='%s', fileFormat=%s, format=%d, bytes=%lld",
             qUtf8Printable(path), reader.format().constData(), int(image->format()),
             static_cast<long long>(image->sizeInBytes()));
    return true;
}

QByteArray ImageDiskCache::variantFormat(const QImage& image, const QByteArray& sourceFormat)
{
    // JPEG cannot hold alpha. An opaque WebP normalised to RGB32 passes this test and may become
    // JPEG; with rounded corners it stays PNG.
    if (image.hasAlphaChannel())
        return "png";
    if (canWriteJpeg() && isPhotographicFormat(sourceFormat))
        return "jpeg";
    return "png";
}

bool ImageDiskCache::storeVariant(const QString& root, const QString& key, const QImage& image,
                                  const QByteArray& sourceFormat)
{
    if (key.isEmpty() || image.isNull()) {
        writeLog(LogWarning, kTag, "variant key or image is empty");
        return false;
    }
    const QString path = variantPath(root, key);
    if (!QDir().mkpath(QFileInfo(path).path())) {
        writeLog(LogWarning, kTag, "failed to create variant directory for '%s'",
                 qUtf8Printable(path));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so an earlier
    // return leaves an existing variant as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        writeLog(LogWarning, kTag, "failed to open variant '%s': %s", qUtf8Printable(path),
                 qUtf8Printable(file.errorString()));
        return false;
    }
    const QByteArray format = variantFormat(image, sourceFormat);
    QImageWriter writer(&file, format);
    if (format == "jpeg")
        writer.setQuality(kLosslessJpegQuality);
    if (!writer.write(image)) {
        file.cancelWriting();
        writeLog(LogWarning, kTag, "failed to encode %s variant '%s': %s", format.constData(),
                 qUtf8Printable(path), qUtf8Printable(writer.errorString()));
        return false;
    }
    const qint64 size = file.size();
    if (!file.commit()) {
        writeLog(LogWarning, kTag, "failed to atomically commit variant '%s': %s",
                 qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    writeLog(LogInfo, kTag, "variant stored path='%s', format=%s, sourceFormat=%s, fileBytes=%lld",
             qUtf8Printable(path), format.constData(), sourceFormat.constData(),
             static_cast<long long>(size));
    return true;
}
