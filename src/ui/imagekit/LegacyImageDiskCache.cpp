/*
 * Stores downloaded bytes as ".img" files and decoded variants as ".scaled" files in one folder,
 * named by the hash of the address. Loads read the whole file, drop it when it holds nothing
 * usable, and renew its modification time; saves go through a temporary file and then trim the
 * folder. That modification time is the only record of use, so a load that did not renew it would
 * let trim discard files still in demand. All work happens on the calling thread.
 */
#include "ui/imagekit/LegacyImageDiskCache.h"

#include "core/log/Log.h"
#include "ui/imagekit/ImageHashing.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kTag = "ImageTrace";
constexpr int kJpegQuality = 85;

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

/// Marks the file as just used, for the trim order.
bool touch(const QString& path)
{
    // Setting a file time needs an open file. ReadWrite keeps the content, where WriteOnly alone
    // would truncate it.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
}

// Null means that the file could not be opened; an empty file yields an empty array, so callers
// can tell the two apart.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

enum class SaveOutcome { OpenFailed, WriteFailed, CommitFailed, Saved };

// QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old content
// or the new, never half of it. The outcome tells the caller which step failed, for its log line.
SaveOutcome saveAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return SaveOutcome::OpenFailed;
    // Also catches the -1 that write returns on an error. Cancelling discards the temporary file
    // and leaves an existing target as it was.
    if (file.write(bytes) < bytes.size()) {
        file.cancelWriting();
        return SaveOutcome::WriteFailed;
    }
    return file.commit() ? SaveOutcome::Saved : SaveOutcome::CommitFailed;
}

}

QString LegacyImageDiskCache::rootPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return QDir(base).filePath("image_cache");
}

bool LegacyImageDiskCache::ensureRoot()
{
    // mkpath also succeeds when the folder is already there, so every save can call this first.
    return QDir().mkpath(rootPath());
}

// Nothing is normalised, unlike in canonicalSource: two spellings of one address, such as with and
// without a fragment, get two files.
QString LegacyImageDiskCache::keyFor(const QString& url)
{
    return sha256Hex(url);
}

QString LegacyImageDiskCache::dataPath(const QString& url)
{
    if (url.isEmpty())
        return {};
    return QDir(rootPath()).filePath(keyFor(url) + ".img");
}

QString LegacyImageDiskCache::scaledPath(const QString& url, const QSize& size, double dpr)
{
    if (url.isEmpty() || size.width() <= 0 || size.height() <= 0)
        return {};
    // Chained arg() calls work here because the hash holds only hexadecimal digits, so no "%2" can
    // slip in. Size 200x100 at ratio 1.5 gives the hash followed by "_200x100_1.5.scaled".
    const QString name = QString("%1_%2x%3_%4.scaled")
                             .arg(keyFor(url))
                             .arg(size.width())
                             .arg(size.height())
                             .arg(dpr, 0, 'f', 1);
    return QDir(rootPath()).filePath(name);
}

// Writes to `out` only on a hit; after a false return it holds what it held before. The bytes are
// not checked to be a picture, only to be non-empty.
bool LegacyImageDiskCache::loadData(const QString& url, QByteArray* out)
{
    if (url.isEmpty() || !out) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache loadData skipped: empty url or null data");
        return false;
    }
    const QString key = keyFor(url);
    const QString path = dataPath(url);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        writeLog(LogInfo, kTag, "LegacyImageDiskCache data miss: key=%s, path='%s', url='%s'",
                 utf8(key).constData(), utf8(path).constData(), utf8(url).constData());
        return false;
    }
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache data open failed: key=%s, path='%s', url='%s'",
                 utf8(key).constData(), utf8(path).constData(), utf8(url).constData());
        return false;
    }
    if (bytes->isEmpty()) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache data empty, remove: key=%s, path='%s', url='%s'",
                 utf8(key).constData(), utf8(path).constData(), utf8(url).constData());
        // Left in place, the empty file would be found again by every later load; removed, the
        // next one is a plain miss.
        QFile::remove(path);
        return false;
    }
    // A failed touch does not spoil the hit: the bytes are still returned, and the file merely
    // keeps its older place in the trim order.
    if (!touch(path))
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache data touch failed: key=%s, path='%s', url='%s'",
                 utf8(key).constData(), utf8(path).constData(), utf8(url).constData());
    writeLog(LogInfo, kTag,
             "LegacyImageDiskCache data hit: key=%s, path='%s', bytes=%lld, url='%s'",
             utf8(key).constData(), utf8(path).constData(), static_cast<long long>(bytes->size()),
             utf8(url).constData());
    *out = *bytes;
    return true;
}

// Reads the same file as loadData but decodes it on the calling thread. It makes a QPixmap, so it
// belongs on the GUI thread. A missing file is not logged, and `out` changes only on success.
bool LegacyImageDiskCache::loadPixmap(const QString& url, QPixmap* out)
{
    if (url.isEmpty() || !out)
        return false;
    const QString path = dataPath(url);
    if (!QFileInfo::exists(path))
        return false;
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache open failed: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        return false;
    }
    QPixmap pixmap;
    if (bytes->isEmpty() || !pixmap.loadFromData(*bytes)) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache decode failed, remove: path='%s', bytes=%lld, url='%s'",
                 utf8(path).constData(), static_cast<long long>(bytes->size()),
                 utf8(url).constData());
        // Without the removal, a damaged file would fail on every load and keep the caller from
        // falling back to a download that could replace it.
        QFile::remove(path);
        return false;
    }
    touch(path);
    *out = pixmap;
    return true;
}

// Failures are logged and not reported, so a caller cannot count on finding the bytes later. An
// existing file for the address is replaced.
void LegacyImageDiskCache::saveData(const QString& url, const QByteArray& bytes)
{
    if (url.isEmpty() || bytes.isEmpty()) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache save skipped: empty url or data");
        return;
    }
    if (!ensureRoot()) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache save skipped: cannot create dir='%s'",
                 utf8(rootPath()).constData());
        return;
    }
    const QString path = dataPath(url);
    if (path.isEmpty()) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache save skipped: empty path, url='%s'",
                 utf8(url).constData());
        return;
    }
    const QByteArray key = utf8(keyFor(url));
    switch (saveAtomically(path, bytes)) {
    case SaveOutcome::OpenFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache save open failed: key=%s, path='%s', url='%s'",
                 key.constData(), utf8(path).constData(), utf8(url).constData());
        return;
    case SaveOutcome::WriteFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache save write failed: key=%s, path='%s', bytes=%lld, url='%s'",
                 key.constData(), utf8(path).constData(), static_cast<long long>(bytes.size()),
                 utf8(url).constData());
        return;
    case SaveOutcome::CommitFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache save commit failed: key=%s, path='%s', url='%s'",
                 key.constData(), utf8(path).constData(), utf8(url).constData());
        return;
    case SaveOutcome::Saved:
        writeLog(LogInfo, kTag,
                 "LegacyImageDiskCache saved: key=%s, path='%s', bytes=%lld, url='%s'",
                 key.constData(), utf8(path).constData(), static_cast<long long>(bytes.size()),
                 utf8(url).constData());
        // Only a committed file can have made the folder grow, so the failed outcomes skip the
        // trim.
        trim();
        return;
    }
}

bool LegacyImageDiskCache::loadScaled(const QString& url, const QSize& size, double dpr,
                                      QPixmap* out)
{
    if (url.isEmpty() || !out)
        return false;
    // An empty path stands for a size with a side of 0 or less, which counts as a miss. The size
    // and ratio must be those passed to saveScaled, since both are part of the file name.
    const QString path = scaledPath(url, size, dpr);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const std::optional<QByteArray> bytes = readWhole(path);
    if (!bytes) {
        writeLog(LogWarning, kTag, "LegacyImageDiskCache scaled open failed: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        return false;
    }
    QPixmap pixmap;
    // An empty file needs no test of its own: decoding no bytes fails, and the file is removed
    // like a damaged one.
    if (!pixmap.loadFromData(*bytes)) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache scaled decode failed, remove: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        QFile::remove(path);
        return false;
    }
    touch(path);
    writeLog(LogInfo, kTag, "LegacyImageDiskCache scaled hit: path='%s', url='%s'",
             utf8(path).constData(), utf8(url).constData());
    *out = pixmap;
    return true;
}

// The name is built from `size` as passed, not from the pixmap's own dimensions, so a picture that
// covers its target and is larger on one side is still found by the target.
void LegacyImageDiskCache::saveScaled(const QString& url, const QPixmap& pixmap, const QSize& size,
                                      double dpr)
{
    if (url.isEmpty() || pixmap.isNull() || size.width() <= 0 || size.height() <= 0)
        return;
    if (!ensureRoot()) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache scaled save skipped: cannot create dir='%s'",
                 utf8(rootPath()).constData());
        return;
    }
    const QString path = scaledPath(url, size, dpr);
    if (path.isEmpty())
        return;
    // JPEG has no alpha channel, so transparent pictures need PNG; -1 picks the format's default
    // quality. The file name does not tell the format, as loadFromData detects it from the
    // content.
    const bool alpha = pixmap.hasAlphaChannel();
    const char* format = alpha ? "PNG" : "JPEG";
    // Encoding into memory first means that a failed encode never touches the disk, and that the
    // byte count is known for the atomic write.
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, format, alpha ? -1 : kJpegQuality)) {
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache decoded save encode failed: url='%s', fmt=%s",
                 utf8(url).constData(), format);
        return;
    }
    switch (saveAtomically(path, encoded)) {
    case SaveOutcome::OpenFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache scaled save open failed: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        return;
    case SaveOutcome::WriteFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache scaled save write failed: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        return;
    case SaveOutcome::CommitFailed:
        writeLog(LogWarning, kTag,
                 "LegacyImageDiskCache scaled save commit failed: path='%s', url='%s'",
                 utf8(path).constData(), utf8(url).constData());
        return;
    case SaveOutcome::Saved:
        writeLog(
            LogInfo, kTag, "LegacyImageDiskCache scaled saved: path='%s', bytes=%lld, url='%s'",
            utf8(path).constData(), static_cast<long long>(encoded.size()), utf8(url).constData());
        trim();
        return;
    }
}

// Looks at every file directly in the folder, whatever its ending, so both kinds share the one
// limit. With 500, 400 and 300 MiB, oldest first, the total of 1200 exceeds 1024; removing the
// first leaves 700 and the loop stops.
void LegacyImageDiskCache::trim()
{
    const QDir root(rootPath());
    if (!root.exists())
        return;
    struct Entry {
        QString path;
        qint64 size;
        QDateTime modified;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    for (const QFileInfo& file :
         root.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        entries.push_back({file.absoluteFilePath(), file.size(), file.lastModified()});
        total += file.size();
    }
    if (total <= kLimitBytes)
        return;
    // Ascending by modification time puts the file that was used longest ago first.
    std::ranges::sort(entries, {}, &Entry::modified);
    for (const Entry& entry : entries) {
        if (total <= kLimitBytes)
            break;
        // A file that cannot be removed stays in the total, so the loop goes on to newer files
        // until the limit is really met.
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}
