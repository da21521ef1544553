/*
 * Checks the ball's placement arithmetic on plain numbers, with no window or screen. Much of it
 * turns on QRect's inclusive edges: right() and bottom() name the last pixel inside, one less than
 * start plus size. The cases therefore sit on both sides of a limit, and cover empty areas,
 * missing screens and areas too small for the picture.
 */
#include "float/ball/BallGeometry.h"

#include <gtest/gtest.h>

namespace {

using namespace lumiaro::ballgeometry;
using lumiaro::PanelSide;

TEST(BallGeometry, FourPixelsAreAClickAndFiveADrag)
{
    // The distance is the sum of the horizontal and vertical steps: (102, 202) is 2 + 2 = 4 and a
    // click, (97, 198) is 3 + 2 = 5 and a drag, though less than 4 pixels away in a straight line.
    const struct {
        QPoint release;
        bool drag;
    } cases[] = {
        {{104, 200}, false}, {{100, 196}, false}, {{102, 202}, false},
        {{105, 200}, true},  {{97, 198}, true},   {{100, 205}, true},
    };
    for (const auto& [release, drag] : cases)
        EXPECT_EQ(isDrag({100, 200}, release), drag) << release.x() << "," << release.y();
}

TEST(BallGeometry, PanelOpensLeftOnlyWhereItWouldLeaveTheScreen)
{
    const QRect available(0, 0, 1920, 1040);
    const int panel = 340;
    const int gap = 3;
    // Content right + panel + gap must stay at or left of the area's last column, 1919.
    EXPECT_EQ(panelSideFor(QRect(1301, 100, 276, 540), panel, gap, available), PanelSide::Right);
    // The content's last column is 1302 + 276 - 1 = 1577, and with 340 and 3 that makes 1920, one
    // too many. Starting at 1301 it comes to 1919 and fits.
    EXPECT_EQ(panelSideFor(QRect(1302, 100, 276, 540), panel, gap, available), PanelSide::Left);
    // With no known area there is nothing to leave, so the panel stays on the right.
    EXPECT_EQ(panelSideFor(QRect(1800, 0, 100, 100), panel, gap, QRect()), PanelSide::Right);
}

TEST(BallGeometry, WholePictureStaysInsideTheAvailableArea)
{
    const QRect available(0, 40, 1920, 1000);
    // The picture lies at this offset in its window, so the window may go partly off the screen.
    // Its x runs from 0 - 600 = -600 to 1920 - 270 - 600 = 1050, its y from 40 - 270 = -230 to
    // 1040 - 540 - 270 = 230.
    const QPoint offset(600, 270);
    const QSize picture(270, 540);
    const struct {
        QPoint proposed;
        QPoint clamped;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{-700, 0}, {-600, 0}},
        {{-600, -300}, {-600, -230}},
        {{1200, 600}, {1050, 230}},
    };
    for (const auto& [proposed, clamped] : cases)
        EXPECT_EQ(clampToKeepVisible(proposed, offset, picture, available), clamped);
    // A picture taller than the area is held at the swapped bounds instead of jumping.
    EXPECT_EQ(clampToKeepVisible({0, 100}, {0, 0}, {100, 2000}, available).y(), 40);
    // The lower bound is 1040 - 2000 = -960 and the upper is the area's top, 40, so the tall
    // picture can be moved between them but never leaves a gap.
    EXPECT_EQ(clampToKeepVisible({0, -1200}, {0, 0}, {100, 2000}, available).y(), -960);
}

TEST(BallGeometry, LargestZoomFollowsTheTallestScreen)
{
    // The picture is 540 high at zoom 1 and scale 1, so the 1440 screen allows about 2.67. At
    // scale 2 it is 1080 high and a 1080 screen allows just 1.
    EXPECT_DOUBLE_EQ(maxZoomFor({1080, 1440}, 1.0), 1440.0 / 540.0);
    EXPECT_DOUBLE_EQ(maxZoomFor({1080}, 2.0), 1.0);
    // Without a screen, or with a scale of 0 that cannot be divided by, the limit falls back to 1.
    EXPECT_DOUBLE_EQ(maxZoomFor({}, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(maxZoomFor({1080}, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(clampZoom(5.0, 2.0), 2.0);
    EXPECT_DOUBLE_EQ(clampZoom(0.1, 2.0), kMinZoom);
    // Even a largest zoom as low as 0.2 does not bring the result below the minimum.
    EXPECT_DOUBLE_EQ(clampZoom(0.1, 0.2), kMinZoom);
}

TEST(BallGeometry, DockedAvatarSitsAtTwoThirdsOfTheAreaWhereverTheTaskBarIs)
{
    // Two thirds of 1040 is 693, less the raise of 100 gives 593. The area's own left and top are
    // added after that, as the next two lines show with 60 + 16 and 40 + 593.
    EXPECT_EQ(miniAvatarTarget(QRect(0, 0, 1920, 1040), 16, 100), QPoint(16, 593));
    EXPECT_EQ(miniAvatarTarget(QRect(60, 0, 1860, 1080), 16, 100), QPoint(76, 620));
    EXPECT_EQ(miniAvatarTarget(QRect(0, 40, 1920, 1040), 16, 100), QPoint(16, 633));
    // Here 60 - 100 would put the avatar 40 above the area, so it is held at the area's top, 10.
    EXPECT_EQ(miniAvatarTarget(QRect(0, 10, 800, 90), 16, 100), QPoint(16, 10));
}

TEST(BallGeometry, ADockedAvatarStickingOutOfTheAreaIsShiftedBackOnce)
{
    // The shift is the smallest that helps: rows 50 to 109 against a last row of 99 give -10. When
    // the area is too small, the right and bottom edges win: 39 - 75 = -36 and 39 - 69 = -30, and
    // the avatar sticks out at the left and top.
    const struct {
        const char* what;
        QRect avatar;
        QRect area;
        QPoint shift;
    } cases[] = {
        {"inside a larger area", QRect(16, 10, 60, 60), QRect(0, 10, 800, 90), QPoint(0, 0)},
        {"touching the inclusive edges", QRect(740, 40, 60, 60), QRect(0, 10, 800, 90),
         QPoint(0, 0)},
        {"out at the bottom", QRect(16, 50, 60, 60), QRect(0, 10, 800, 90), QPoint(0, -10)},
        {"out on the left and top", QRect(-5, 2, 60, 60), QRect(0, 10, 800, 90), QPoint(5, 8)},
        {"out on the right", QRect(750, 10, 60, 60), QRect(0, 10, 800, 90), QPoint(-10, 0)},
        {"an area smaller than the avatar", QRect(16, 10, 60, 60), QRect(0, 10, 40, 30),
         QPoint(-36, -30)},
    };
    for (const auto& [what, avatar, area, shift] : cases)
        EXPECT_EQ(shiftInside(avatar, area), shift) << what;
}

TEST(BallGeometry, FirstPlacementKeepsTheContent120FromTheLeftAnd121AboveTheBottom)
{
    const QRect available(0, 0, 1920, 1080);
    const QRect content(640, 270, 270, 540);
    // The window lands at (-520, 149): 120 - 640, and 1079 - 121 - 809. Its x may be negative,
    // since only the content has to be on the screen.
    const QPoint window = initialPosition(available, content, 120);
    EXPECT_EQ(window.x() + content.left(), 120);
    EXPECT_EQ(available.bottom() - (window.y() + content.bottom()), 121);
}

}
