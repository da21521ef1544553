/*
 * Pins the text of the layout log lines: each case calls one trace method on a page of known size,
 * captures the log and looks for exact fragments. Rectangles are written as width x height + x +
 * y, size before position, unlike the x, y, width, height order of the QRect passed in. The trace
 * takes the window size from the page, so a page has to have its size before the call.
 */
#include "chat/mainpage/LayoutTrace.h"

#include "support/LogCapture.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

using lumiaro::chatpage::LayoutTrace;

namespace {

/// The one captured line that contains `part`; empty unless there is exactly one.
std::string onlyLine(const testing_support::LogCapture& log, const std::string& part)
{
    std::string found;
    int count = 0;
    for (const std::string& line : log.lines()) {
        if (line.find(part) != std::string::npos) {
            found = line;
            ++count;
        }
    }
    // A duplicate gives the same empty result as no match, so a line logged twice fails the case
    // as well.
    return count == 1 ? found : std::string();
}

}

TEST(ChatPageLayoutTrace, AResizeTellsTheSizesTheGeometryAndTheScreen)
{
    QWidget page;
    page.setGeometry(40, 60, 640, 360);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const LayoutTrace trace(page);
    testing_support::LogCapture log;
    // Only the old size is made up; the new one is the page's own, so the new, win and content
    // sizes in the line all come out as 640x360.
    trace.resized({320, 200}, page.size());
    const std::string line = onlyLine(log, "ChatMainPage resizeEvent:");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.find("old=320x200 new=640x360 win=640x360"), std::string::npos) << line;
    EXPECT_NE(line.find("content=640x360+0+0"), std::string::npos) << line;
    const QRect geo = page.geometry();
    // The position is read back from the page instead of assuming 40 and 60, since the window
    // system may place a window elsewhere.
    const std::string at = "geo=640x360+" + std::to_string(geo.x()) + "+" + std::to_string(geo.y());
    EXPECT_NE(line.find(at), std::string::npos) << line;
    const std::string screen = "screen='" + page.screen()->name().toStdString() + "'";
    EXPECT_NE(line.find(screen), std::string::npos) << line;
    EXPECT_NE(line.find("LayoutTrace"), std::string::npos) << line;
}

TEST(ChatPageLayoutTrace, APlacedInputTellsThePageItsScaleAndWhereItLies)
{
    QWidget page;
    page.resize(1280, 720);
    const LayoutTrace trace(page);
    testing_support::LogCapture log;
    // The scale is written with three decimals, so 0.6667 becomes 0.667, and the rectangle at 12,
    // 500 of size 400 by 120 becomes 400x120+12+500.
    trace.inputPlaced(0.6667, {12, 500, 400, 120});
    const std::string line = onlyLine(log, "ChatMainPage inputBar relayout:");
    EXPECT_NE(line.find("win=1280x720 scale=0.667 input=400x120+12+500"), std::string::npos)
        << line;
}

TEST(ChatPageLayoutTrace, APlacedGamesCardTellsThePageItsScaleAndWhereItLies)
{
    QWidget page;
    page.resize(1920, 1080);
    const LayoutTrace trace(page);
    testing_support::LogCapture log;
    trace.gamesCardPlaced(1.0, {45, 690, 520, 296});
    const std::string line = onlyLine(log, "ChatMainPage gamesCard relayout:");
    EXPECT_NE(line.find("win=1920x1080 scale=1.000 card=520x296+45+690"), std::string::npos)
        << line;
    EXPECT_NE(line.find("LayoutTrace"), std::string::npos) << line;
}
