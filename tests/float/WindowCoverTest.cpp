/*
 * Checks the cover test from the inside out: first the verdict on a count of points, then the
 * sampling that yields such a count, then the whole question asked of real windows on the desktop.
 */
#include "float/WindowCover.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WindowCover, SixOfTheNinePointsOfOursAreSeenFiveAreCovered)
{
    // The boundary lies between 6 and 5, so those two rows are the ones that catch a limit moved
    // by one.
    const struct {
        int own;
        bool covered;
    } cases[] = {{9, false}, {6, false}, {5, true}, {0, true}};
    for (const auto& [own, covered] : cases)
        EXPECT_EQ(lumiaro::mostlyCovered(own), covered) << own;
}

TEST(WindowCover, TheGridSamplesTheCentresOfNineCellsTopRowFirst)
{
    std::vector<std::pair<int, int>> points;
    const int counted = lumiaro::countGridPoints(10, 20, 300, 90, [&](int x, int y) {
        points.emplace_back(x, y);
        return x > 100;
    });
    // Cells are 300 / 3 = 100 wide and 90 / 3 = 30 high, so the first centre is 10 + 50, 20 + 15.
    // Two of the three columns have x above 100, which makes 2 * 3 = 6 counted.
    const std::vector<std::pair<int, int>> expected{{60, 35}, {160, 35}, {260, 35},
                                                    {60, 65}, {160, 65}, {260, 65},
                                                    {60, 95}, {160, 95}, {260, 95}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(counted, 6);
}

TEST(WindowCover, OurOwnWindowInFrontIsNotCoveredAndNoWindowNeverIs)
{
    EXPECT_FALSE(lumiaro::isWindowMostlyCovered(platform::WindowHandle::none));
    QWidget host;
    host.setGeometry(200, 200, 600, 400);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Our own window above it counts as seen too.
    QWidget other;
    other.setGeometry(200, 200, 600, 400);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    EXPECT_FALSE(
        lumiaro::isWindowMostlyCovered(platform::WindowHandle(host.windowHandle()->winId())));
}

TEST(WindowCover, AWindowThatIsNotShownIsNotCovered)
{
    // Nothing of it can be seen, so nothing of it is hidden either.
    QWidget host;
    host.setGeometry(200, 200, 600, 400);
    // Asking for the id creates the native window without showing it; windowHandle() would
    // otherwise be null.
    host.winId();
    ASSERT_TRUE(host.windowHandle());
    EXPECT_FALSE(
        lumiaro::isWindowMostlyCovered(platform::WindowHandle(host.windowHandle()->winId())));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.hide();
    ASSERT_TRUE(QTest::qWaitFor([&host] { return !host.windowHandle()->isExposed(); }));
    EXPECT_FALSE(
        lumiaro::isWindowMostlyCovered(platform::WindowHandle(host.windowHandle()->winId())));
}

}
