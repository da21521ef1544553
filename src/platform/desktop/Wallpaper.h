#pragma once

#include <QString>

namespace platform {

struct WallpaperChange {
    enum class Outcome { Set, Failed, AccessDenied, NotSupported };
    Outcome outcome = Outcome::Failed;
    /// Which desktop setting was written, or why none could be, for the log.
    QString detail;
};

/// Makes the picture at `path` the desktop's wallpaper through the desktop's own setting. Blocks
/// while the desktop takes it; for a worker thread.
WallpaperChange setDesktopWallpaper(const QString& path);

}
