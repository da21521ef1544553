#pragma once

#include <QFuture>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

class QImageReader;

namespace lumiaro {

/// Points `reader` at a picture file, a resource or one on disk, to read it as the format its
/// suffix names. Reading a file without naming its format first asks every image plug-in of the
/// system whether it is one of theirs, which loads them all: tens of milliseconds that a start
/// cannot spare. Where the file is not what its suffix says, or has no suffix, the reader is left
/// as `QImageReader(path)` leaves it, so that whatever reads that way reads this way too, with the
/// same errors. The caller's options (`setAutoTransform`, `setScaledSize`…) go on afterwards.
/// Any thread.
void openImageFile(QImageReader& reader, const QString& path);

/// What `QImage(path)` reads, read as `openImageFile` reads it. Any thread.
QImage readImageFile(const QString& path);

/// What `QPixmap(path)` reads, read the same way; on the GUI thread the picture is kept in the
/// pixmap cache, as `QPixmap` keeps it, for the next read of the unchanged file. GUI thread.
QPixmap readPixmapFile(const QString& path);

/// Loads every image plug-in of the system on a worker of the global pool. A read that does not
/// name its format (a style sheet's picture, a picture from the network) asks each plug-in, and
/// the first such read loads them all: begun while the start waits on the network, that time is
/// not spent on the GUI thread while the first page is built. Once per process; later calls give
/// the same future. GUI thread.
QFuture<void> preloadImagePlugins();

/// What `QIcon(path)` holds, read the same way: every picture of the file, and that of its "@2x"
/// or "@3x" file where the screens ask for one. GUI thread.
QIcon readIconFile(const QString& path);

}
