/*
 * Derives a model's cache folder from its url, keeps the marker file that describes that folder,
 * and offers path and cleanup helpers for it. The marker is "key=value" text: writeReadyMarker
 * formats and saves it, and readReadyMarker parses it and gives out the model path only if the
 * whole marker is valid.
 */
#include "pet/bundle/Live2DCache.h"

#include "core/log/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace lumiaro {

namespace {

constexpr char kTag[] = "ZipExtractor";
constexpr int kModelKeyDigits = 12;

QString urlDigest(const QString& url)
{
    // The hex digest has 64 characters from 0-9 and a-f, so whatever the url contains, it makes a
    // legal folder name.
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isPrintable(const QString& text)
{
    // Refuses control characters but lets letters beyond ASCII pass. A marker with CR LF line ends
    // keeps the CR on its model path and fails here.
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return false;
    }
    return true;
}

}

QString live2dCacheDirForUrl(const QString& url)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return QDir(root).filePath(QStringLiteral("cache/pet/live2d_") + urlDigest(url));
}

QString live2dModelKey(const QString& url)
{
    return urlDigest(url).left(kModelKeyDigits);
}

ReadyMarker parseReadyMarker(const QByteArray& text)
{
    ReadyMarker marker;
    // Optionals tell a missing key from a bad value: a missing one returns the default marker,
    // while a bad number is stored as -1 and fails the range checks at the end.
    std::optional<int> schema;
    std::optional<int> entries;
    std::optional<qint64> bytes;
    std::optional<QString> model3;
    const QStringList parts = QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf('=');
        // Skips lines with no "=" (-1) or an empty key (0). Only the first "=" splits, so
        // "model3=a=b.json" gives "a=b.json". When a key is repeated, the last line wins, even if
        // its value is bad.
        if (eq < 1)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        bool ok = false;
        if (key == QLatin1String("schema_version")) {
            const int v = value.toInt(&ok, 10);
            schema = ok ? std::optional(v) : std::optional(-1);
        } else if (key == QLatin1String("entry_count")) {
            const int v = value.toInt(&ok, 10);
            entries = ok ? std::optional(v) : std::optional(-1);
        } else if (key == QLatin1String("total_bytes")) {
            const qint64 v = value.toLongLong(&ok, 10);
            bytes = ok ? std::optional(v) : std::optional<qint64>(-1);
        } else if (key == QLatin1String("model3")) {
            model3 = value;
        }
    }
    if (!schema || !entries || !bytes || !model3)
        return marker;
    marker.schemaVersion = *schema;
    marker.entryCount = *entries;
    marker.totalBytes = *bytes;
    marker.model3 = *model3;
    // Zero entries and zero bytes are accepted, and so is any positive schema version.
    marker.valid =
        *schema > 0 && *entries >= 0 && *bytes >= 0 && !model3->isEmpty() && isPrintable(*model3);
    return marker;
}

QByteArray formatReadyMarker(const ReadyMarker& marker)
{
    // Writes schema 1 whatever marker.schemaVersion holds. The path is filled in last because each
    // arg replaces the lowest "%n" left, so a "%1" inside a path would be overwritten by an arg
    // after it.
    return QStringLiteral("schema_version=1\nentry_count=%1\ntotal_bytes=%2\nmodel3=%3")
        .arg(marker.entryCount)
        .arg(marker.totalBytes)
        .arg(marker.model3)
        .toUtf8();
}

bool writeReadyMarker(const QString& dir, const ReadyMarker& marker)
{
    const QByteArray dirName = dir.toUtf8();
    // QSaveFile writes to a temporary file and commit renames it into place, so a failure before
    // that leaves an earlier marker untouched.
    QSaveFile file(QDir(dir).filePath(QLatin1String(kLive2dReadyMarker)));
    if (!file.open(QIODevice::WriteOnly)) {
        writeLog(LogWarning, kTag, "extractVerified: create ready marker failed, dir='%s'",
                 dirName.constData());
        return false;
    }
    const QByteArray text = formatReadyMarker(marker);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        writeLog(LogWarning, kTag, "extractVerified: write ready marker failed, dir='%s'",
                 dirName.constData());
        return false;
    }
    if (!file.commit()) {
        writeLog(LogWarning, kTag, "extractVerified: create ready marker failed, dir='%s'",
                 dirName.constData());
        return false;
    }
    return true;
}

QString readReadyMarker(const QString& dir)
{
    QFile file(QDir(dir).filePath(QLatin1String(kLive2dReadyMarker)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const ReadyMarker marker = parseReadyMarker(file.readAll());
    return marker.valid ? marker.model3 : QString();
}

bool isPathInside(const QString& relative, const QString& dir)
{
    if (relative.isEmpty())
        return false;
    const QString base = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    // An absolute path is kept as it is, and cleanPath folds "..": with base "/c/m", "a/../../x"
    // becomes "/c/x" and is refused. The comparison is on text, so the file need not exist.
    const QString candidate = QDir::cleanPath(QDir(base).absoluteFilePath(relative));
    // The added slash keeps "/c/m2/x" from passing as inside "/c/m", and also excludes the folder
    // itself.
    return candidate.startsWith(base + QLatin1Char('/'), Qt::CaseSensitive);
}

QString findModel3File(const QString& dir)
{
    const QDir root(dir);
    QString best;
    qsizetype bestDepth = 0;
    QDirIterator it(dir, {QStringLiteral("*.model3.json")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        const qsizetype depth = relative.count(QLatin1Char('/'));
        // "b/x.model3.json" (depth 1) beats "a/c/x.model3.json" (depth 2). Directory iteration has
        // no fixed order, so the name decides ties and keeps the result the same between runs.
        if (best.isEmpty() || depth < bestDepth
            || (depth == bestDepth && QString::compare(relative, best, Qt::CaseSensitive) < 0)) {
            best = relative;
            bestDepth = depth;
        }
    }
    return best;
}

void clearDirectory(const QString& dir)
{
    QDir root(dir);
    if (!root.exists())
        return;
    // The System filter also lists broken links, which would otherwise stay behind and keep their
    // folder from being removed.
    const QFileInfoList entries =
        root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Tested before isDir, which follows links: a link to a folder would otherwise be entered
        // and its target emptied.
        if (entry.isSymLink()) {
            QFile::remove(entry.absoluteFilePath());
        } else if (entry.isDir()) {
            clearDirectory(entry.absoluteFilePath());
            // Removes only an empty folder, so an entry that could not be deleted keeps its
            // parents too. No failure is reported to the caller.
            root.rmdir(entry.fileName());
        } else {
            QFile::remove(entry.absoluteFilePath());
        }
    }
}

}
