/*
 * Checks the geometry worked out for the host window from a screen's available area and a stored
 * size.
 */
#include "mainwindow/HostPlacement.h"

#include <gtest/gtest.h>

using lumiaro::placeHostWindow;

TEST(HostPlacement, OpensAtSixteenByNineWithinTheScreen)
{
    // A stored width of 1700 is kept: the height becomes 1700 × 9 / 16 = 956, and centring gives x
    // = (1920 - 1700) / 2 = 110 and y = (1040 - 956) / 2 = 42.
    const struct {
        QRect available;
        int storedWidth;
        int storedHeight;
        QRect geometry;
        bool keepsAspect;
    } cases[] = {
        {{0, 0, 1920, 1040}, 0, 0, {240, 115, 1440, 810}, true},
        {{0, 0, 1920, 1040}, 1000, 700, {384, 196, 1152, 648}, true},
        {{0, 0, 1920, 1040}, 1600, 0, {240, 115, 1440, 810}, true},
        {{0, 0, 1920, 1040}, 1700, 1, {110, 42, 1700, 956}, true},
        {{0, 0, 1366, 728}, 0, 0, {36, 0, 1294, 728}, true},
        {{100, 50, 1100, 700}, 0, 0, {100, 90, 1100, 619}, false},
        {{0, 0, 1280, 600}, 0, 0, {106, 0, 1067, 600}, false},
        {{1920, 0, 2560, 1400}, 3000, 1700, {1955, 0, 2489, 1400}, true},
    };
    for (const auto& [available, width, height, geometry, keepsAspect] : cases) {
        const auto placement = placeHostWindow(available, width, height);
        EXPECT_EQ(placement.geometry, geometry) << width << "x" << height;
        EXPECT_EQ(placement.keepsAspect, keepsAspect);
    }
}
