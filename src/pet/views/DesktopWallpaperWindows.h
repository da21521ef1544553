#pragma once

#include "pet/views/DesktopWallpaperWindow.h"
#include "pet/wallpaper/WallpaperWindowOpener.h"

#include <QObject>

#include <memory>
#include <vector>

namespace lumiaro::botskin {

/// The windows of the desktop's video wallpaper: opens a `DesktopWallpaperWindow` when the
/// wallpaper service asks for one and deletes it when the service closes it. It lives as long as
/// the service: the application makes it the service's child, which goes only after the service
/// has closed its window. GUI thread.
class DesktopWallpaperWindows : public QObject, public WallpaperWindowOpener {
    Q_OBJECT
public:
    explicit DesktopWallpaperWindows(QObject* parent = nullptr);
    ~DesktopWallpaperWindows() override;

    WallpaperVideoWindow* openVideoWindow() override;
    void closeVideoWindow(WallpaperVideoWindow& window) override;

private:
    std::vector<std::unique_ptr<DesktopWallpaperWindow>> m_windows;
};

}
