#pragma once

#include <QVideoWidget>
#include <QWidget>

namespace lumiaro::botskin {

/// The window that carries the desktop's video wallpaper: frameless, never activated and
/// transparent to input, with the video filling it, cropped rather than letterboxed. Native from
/// the start, so that it can be put into the desktop before it shows.
class DesktopWallpaperWindow : public QWidget {
    Q_OBJECT
public:
    DesktopWallpaperWindow();

    /// What the video plays into.
    QVideoWidget* videoOutput() const { return m_video; }

private:
    QVideoWidget* m_video = nullptr;
};

}
