#include "pet/views/DesktopWallpaperWindows.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWindow>

namespace {

using lumiaro::botskin::DesktopWallpaperWindows;
using lumiaro::botskin::WallpaperVideoWindow;

TEST(DesktopWallpaperWindows, AClosedWindowIsGoneAtOnceWhileTheOthersStayOpen)
{
    DesktopWallpaperWindows windows;
    WallpaperVideoWindow* first = windows.openVideoWindow();
    WallpaperVideoWindow* second = windows.openVideoWindow();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Native before it ever shows, so that it can go into the desktop first.
    const QPointer<QWindow> firstWindow = first->nativeWindow();
    const QPointer<QObject> firstOutput = first->videoOutput();
    ASSERT_FALSE(firstWindow.isNull());
    ASSERT_FALSE(firstOutput.isNull());
    EXPECT_FALSE(first->isShowing());
    second->showOnDesktop();
    ASSERT_TRUE(second->isShowing());

    // A rebuilt wallpaper embeds its new window into a desktop the old one has already left.
    windows.closeVideoWindow(*first);
    EXPECT_TRUE(firstWindow.isNull());
    EXPECT_TRUE(firstOutput.isNull());
    EXPECT_TRUE(second->isShowing());
    EXPECT_NE(second->nativeWindow(), nullptr);
}

}
