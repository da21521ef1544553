#pragma once

#include <QString>

namespace lumiaro {

/// The pictures that a start reads before its first window shows, kept in a list file so that the
/// next start decodes them on a worker while it waits on the sign-in and the settings, and builds
/// its first page from decoded pictures. Only the program's own pictures are listed.
namespace startpictures {

/// Decodes the pictures that `listPath` names on a worker and notes the pictures read from now on.
/// A missing or unreadable list warms nothing. GUI thread.
void warm(const QString& listPath);

/// Replaces the list at `listPath` with the pictures read since `warm`, and lets go of warmed
/// pictures that were not read. GUI thread.
void keep(const QString& listPath);

}

}
