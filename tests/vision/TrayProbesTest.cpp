/*
 * Checks the conversion between physical and logical pixels, then looks up the tray on the live
 * desktop, so it needs a running QGuiApplication, a screen and a tray.
 */
#include "vision/tray/TrayProbes.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace lumiaro::vision;

TEST(TrayProbes, ConvertBetweenLogicalAndPhysicalPixelsRoundingHalfAwayFromZero)
{
    EXPECT_EQ(physicalPoint({100, 40}, 1.5), QPoint(150, 60));
    // Both are ties: -3 x 1.5 = -4.5 goes to -5, and 5 x 1.5 = 7.5 goes to 8.
    EXPECT_EQ(physicalPoint({-3, 5}, 1.5), QPoint(-5, 8));
    // The corners are inclusive, so this is 300 x 40. At 1.5 the width is 200, the top 1040 / 1.5
    // = 693.3 becomes 693, and the height 26.7 becomes 27.
    const QRect panel(QPoint(1500, 1040), QPoint(1799, 1079));
    EXPECT_EQ(logicalRect(panel, 1.5), QRect(1000, 693, 200, 27));
    EXPECT_EQ(logicalRect(panel, 1.0), panel);
}

TEST(TrayProbes, FindTheDesktopsTrayAndNameWhatLiesInIt)
{
    const QRect tray = trayNotifyAreaRect();
    ASSERT_FALSE(tray.isNull());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.intersects(tray)) << tray.x() << "," << tray.y();
    EXPECT_FALSE(automationIdAt(tray.center()).isEmpty());
    EXPECT_TRUE(automationIdAt({-50, -50}).isEmpty());
}
