#include "ui/imagekit/StartPictures.h"

#include "ui/imagekit/ImageFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace lumiaro::startpictures {

namespace {

/// A start reads a few dozen; a longer list is not one that this program wrote.
constexpr qsizetype kMostPictures = 512;
constexpr qint64 kMostListBytes = 64 * 1024;
/// A page's background or two: files read on a worker are listed only where their reader asks.
constexpr qsizetype kMostFiles = 4;
/// A file's line: its absolute path, its size and its time of change, apart by this.
constexpr QChar kFieldSeparator = u'\t';

/// The program's own pictures are resources; a file on disk may be gone or replaced by the next
/// start, and is listed only with what tells whether it still is the file noted.
bool isOwnPicture(const QString& path)
{
    return path.startsWith(u":/");
}

QString fileLine(const QFileInfo& info)
{
    return info.absoluteFilePath() + kFieldSeparator + QString::number(info.size())
           + kFieldSeparator
           + QString::number(info.lastModified(QTimeZone::UTC).toMSecsSinceEpoch());
}

/// The file that `line` names, while it is the file as the line gives it.
std::optional<QString> unchangedFile(const QString& line)
{
    const qsizetype timeAt = line.lastIndexOf(kFieldSeparator);
    const qsizetype sizeAt = timeAt > 0 ? line.lastIndexOf(kFieldSeparator, timeAt - 1) : -1;
    if (sizeAt <= 0)
        return std::nullopt;
    const QString path = line.left(sizeAt);
    const QFileInfo info(path);
    if (!QDir::isAbsolutePath(path) || !info.isFile())
        return std::nullopt;
    bool sizeRead = false;
    bool timeRead = false;
    const qint64 size = line.mid(sizeAt + 1, timeAt - sizeAt - 1).toLongLong(&sizeRead);
    const qint64 modified = line.mid(timeAt + 1).toLongLong(&timeRead);
    if (!sizeRead || !timeRead || info.size() != size
        || info.lastModified(QTimeZone::UTC).toMSecsSinceEpoch() != modified)
        return std::nullopt;
    return path;
}

/// The pictures to warm: the files first, as they take the longest to decode.
QStringList readList(const QString& listPath)
{
    QFile file(listPath);
    if (file.size() > kMostListBytes || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList own;
    QStringList files;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (isOwnPicture(line)) {
            if (own.size() < kMostPictures)
                own.append(line);
        } else if (files.size() < kMostFiles) {
            if (std::optional<QString> path = unchangedFile(line))
                files.append(*path);
        }
    }
    return files + own;
}

/// The files on disk noted between `warm` and `keep`, in the order of their first notes.
struct NotedFiles {
    bool noting = false;
    QStringList paths;
};

NotedFiles& notedFiles()
{
    static NotedFiles files;
    return files;
}

}

QFuture<void> warm(const QString& listPath)
{
    QFuture<void> warming = warmPixmapFiles(readList(listPath));
    beginNotingPixmapReads();
    notedFiles() = {.noting = true};
    return warming;
}

void noteFile(const QString& path)
{
    NotedFiles& files = notedFiles();
    const QString noted = isOwnPicture(path) ? path : QFileInfo(path).absoluteFilePath();
    if (files.noting && !path.isEmpty() && !files.paths.contains(noted)
        && files.paths.size() < kMostFiles)
        files.paths.append(noted);
}

void keep(const QString& listPath)
{
    QStringList lines;
    for (const QString& path : std::exchange(notedFiles(), {}).paths) {
        const QFileInfo info(path);
        if (isOwnPicture(path))
            lines.append(path);
        else if (info.isFile())
            lines.append(fileLine(info));
    }
    qsizetype own = 0;
    for (const QString& path : endNotingPixmapReads()) {
        if (isOwnPicture(path) && !lines.contains(path) && own++ < kMostPictures)
            lines.append(path);
    }
    releaseWarmPixmapFiles();
    QDir().mkpath(QFileInfo(listPath).path());
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(lines.join(u'\n').toUtf8());
    file.write("\n");
    file.commit();
}

}
