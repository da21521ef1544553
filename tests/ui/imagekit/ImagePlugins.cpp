// image_plugins PNG JPEG: reads the PNG as a pixmap and an icon and then the JPEG through the
// picture files' reader, then the PNG as a plain QImage, in a fresh process that has read no
// picture before, and prints after each read the image-format plug-ins that the process has loaded.
// image_plugins --preload PNG: loads the plug-ins ahead of any read, then reads the PNG as a plain
// QImage, and prints the same after each.

#include "ui/imagekit/ImageFile.h"

#include <QFile>
#include <QGuiApplication>
#include <QSet>

#include <cstdio>

namespace {

/// The file names of the loaded image-format plug-ins, as the memory map lists them.
QString loadedPlugins()
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return "unreadable";
    QSet<QString> names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (const qsizetype at = line.indexOf("/imageformats/"); at >= 0)
            names.insert(QString::fromUtf8(line.mid(at + qsizetype(sizeof "/imageformats/") - 1)));
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted.join(',');
}

void report(const char* read, bool ok)
{
    std::printf("%s %s [%s]\n", read, ok ? "read" : "null", qUtf8Printable(loadedPlugins()));
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    report("start", true);
    if (arguments.value(1) == "--preload") {
        QFuture<void> loading = lumiaro::preloadImagePlugins();
        loading.waitForFinished();
        report("preload", loading.isFinished());
        report("ordinary", !QImage(arguments.value(2)).isNull());
        return 0;
    }
    report("png", !lumiaro::readPixmapFile(arguments.value(1)).isNull()
                      && !lumiaro::readIconFile(arguments.value(1)).isNull());
    report("jpeg", !lumiaro::readImageFile(arguments.value(2)).isNull());
    report("ordinary", !QImage(arguments.value(1)).isNull());
    return 0;
}
