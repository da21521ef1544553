#pragma once

#include "pet/wallpaper/WallpaperVideoWindow.h"

#include <QVideoWidget>
#include <QWidget>

namespace lumiaro::botskin {

/// The window that carries the desktop's video wallpaper: frameless, never activated and
/// transparent to input, with the video filling it, cropped rather than letterboxed. Native from
/// the start, so that it can be put into the desktop before it shows.
class DesktopWallpaperWindow : public QWidget, public WallpaperVideoWindow {
    Q_OBJECT
public:
    DesktopWallpaperWindow();

    QWindow* nativeWindow() const override;
    /// What the video plays into.
    QVideoWidget* videoOutput() const override { return m_video; }
    void placeOn(const QRect& geometry) override;
    QRect placement() const override;
    void showOnDesktop() override;
    bool isShowing() const override;

private:
    QVideoWidget* m_video = nullptr;
};

}
