/*
 * Owns the opened windows and hands out plain pointers; growing the vector moves its owners, not
 * the windows, so the pointers hold until closing.
 */
#include "pet/views/DesktopWallpaperWindows.h"

#include <algorithm>

namespace lumiaro::botskin {

DesktopWallpaperWindows::DesktopWallpaperWindows(QObject* parent)
    : QObject(parent)
{
}

DesktopWallpaperWindows::~DesktopWallpaperWindows() = default;

WallpaperVideoWindow* DesktopWallpaperWindows::openVideoWindow()
{
    return m_windows.emplace_back(std::make_unique<DesktopWallpaperWindow>()).get();
}

void DesktopWallpaperWindows::closeVideoWindow(WallpaperVideoWindow& window)
{
    const auto open = std::ranges::find_if(
        m_windows, [&window](const auto& made) { return made.get() == &window; });
    // A window that is not in the list is left alone.
    if (open == m_windows.end())
        return;
    (*open)->hide();
    m_windows.erase(open);
}

}
