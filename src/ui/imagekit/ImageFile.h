#pragma once

#include <QFuture>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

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

/// Decodes the picture files at `paths`, in order, on a worker of the global pool, for the
/// `readPixmapFile` of each that is to come on the GUI thread: that read takes the decoded picture
/// instead of decoding the file again, and waits for one being decoded rather than decode it twice;
/// so does `readWarmImageFile` on any thread. A file changed since its decoding is read anew. The
/// future ends when every file is decoded or taken. GUI thread.
QFuture<void> warmPixmapFiles(const QStringList& paths);

/// What `readImageFile(path)` reads, as a picture that `QPixmap::fromImage` makes the same pixmap
/// of; for a file that `warmPixmapFiles` decoded and that has not changed since, that picture,
/// taken once, waiting for it while it is being decoded rather than decode the file twice. Any
/// thread.
QImage readWarmImageFile(const QString& path);

/// Lets go of the pictures warmed and not yet read; a read of one decodes its file. GUI thread.
void releaseWarmPixmapFiles();

/// From now on notes each file that `readPixmapFile` reads on the GUI thread, once, in the order of
/// their first reads. GUI thread.
void beginNotingPixmapReads();

/// The files noted since `beginNotingPixmapReads`; noting stops. GUI thread.
QStringList endNotingPixmapReads();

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
