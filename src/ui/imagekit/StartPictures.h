#pragma once

#include <QFuture>
#include <QString>

namespace lumiaro {

/// The pictures that a start reads before its first window shows, kept in a list file so that the
/// next start decodes them on a worker while it waits on the sign-in and the settings, and builds
/// its first page from decoded pictures. The program's own pictures are listed as the GUI thread
/// reads them, and pictures read on a worker where their reader notes them: a file on disk with its
/// size and time of change.
namespace startpictures {

/// Decodes the pictures that `listPath` names on a worker and notes the pictures read from now on.
/// A file on disk is decoded only while it has the size and the time of change that the list
/// gives; a changed or missing one is left to its reader. A missing or unreadable list warms
/// nothing. The future ends when every picture is decoded or taken. GUI thread.
QFuture<void> warm(const QString& listPath);

/// Lists the picture file at `path`, one of the program's own or one on disk as it is when the list
/// is kept, for the next start, if noting: for a large picture that the first page reads with
/// `readWarmImageFile` on a worker. GUI thread.
void noteFile(const QString& path);

/// Replaces the list at `listPath` with the pictures read and the files noted since `warm`, and
/// lets go of warmed pictures that were not read. GUI thread.
void keep(const QString& listPath);

}

}
