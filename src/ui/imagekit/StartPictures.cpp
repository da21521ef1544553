#include "ui/imagekit/StartPictures.h"

#include "ui/imagekit/ImageFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace lumiaro::startpictures {

namespace {

/// A start reads a few dozen; a longer list is not one that this program wrote.
constexpr qsizetype kMostPictures = 512;
constexpr qint64 kMostListBytes = 64 * 1024;

/// The program's own pictures are resources; a file on disk may be gone or replaced by the next
/// start, and a list that names one is not read further than its resources.
bool isOwnPicture(const QString& path)
{
    return path.startsWith(u":/");
}

QStringList readList(const QString& listPath)
{
    QFile file(listPath);
    if (file.size() > kMostListBytes || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (isOwnPicture(line) && paths.size() < kMostPictures)
            paths.append(line);
    }
    return paths;
}

}

void warm(const QString& listPath)
{
    warmPixmapFiles(readList(listPath));
    beginNotingPixmapReads();
}

void keep(const QString& listPath)
{
    QStringList own;
    for (const QString& path : endNotingPixmapReads()) {
        if (isOwnPicture(path) && own.size() < kMostPictures)
            own.append(path);
    }
    releaseWarmPixmapFiles();
    QDir().mkpath(QFileInfo(listPath).path());
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(own.join(u'\n').toUtf8());
    file.write("\n");
    file.commit();
}

}
