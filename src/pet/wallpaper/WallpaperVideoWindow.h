#pragma once

class QObject;
class QRect;
class QWindow;

namespace lumiaro::botskin {

/// The window the desktop's video wallpaper plays in, as the wallpaper service uses it: the
/// service embeds it into the desktop, places and shows it; the pet's views make it and own it.
class WallpaperVideoWindow {
public:
    virtual ~WallpaperVideoWindow() = default;

    /// The native window that goes into the desktop; it exists before the window first shows.
    virtual QWindow* nativeWindow() const = 0;
    /// What the video plays into.
    virtual QObject* videoOutput() const = 0;
    /// Covers `geometry`, in the desktop's own coordinates.
    virtual void placeOn(const QRect& geometry) = 0;
    /// The rectangle the window covers now.
    virtual QRect placement() const = 0;
    virtual void showOnDesktop() = 0;
    virtual bool isShowing() const = 0;
};

}
