#pragma once

namespace lumiaro::botskin {

class WallpaperVideoWindow;

/// Opens and closes the windows of the desktop's video wallpaper when the wallpaper service says
/// so. It lives at least as long as the service's own destructor, and keeps what it opens.
class WallpaperWindowOpener {
public:
    virtual ~WallpaperWindowOpener() = default;

    /// A new window, hidden; null when none can be made. It stays open until it is closed.
    virtual WallpaperVideoWindow* openVideoWindow() = 0;
    /// Hides `window` and deletes it at once, so that the next one is embedded into a desktop
    /// that no longer holds it.
    virtual void closeVideoWindow(WallpaperVideoWindow& window) = 0;
};

}
