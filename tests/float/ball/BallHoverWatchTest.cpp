/*
 * Checks when the pointer counts as near the ball, and when the watch that looks for it runs.
 * near() is static and works on global coordinates, so positions can be tested without moving the
 * cursor; running, pausing and resuming are tested on a watch of their own.
 */
#include "float/ball/BallHoverWatch.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

using lumiaro::BallHoverWatch;

constexpr int kMargin = 25;

TEST(BallHoverWatch, ThePointerIsNearWithinTheMarginOfTheCharacterOrOfThePanelWhereItShows)
{
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    QWidget content(&window);
    content.setGeometry(0, 0, 200, 300);
    QWidget panel(&window);
    panel.setGeometry(300, 0, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Read only once the window is exposed, because its final place on the screen may differ from
    // the one asked for.
    const QPoint character = content.mapToGlobal(QPoint());
    const QPoint bar = panel.mapToGlobal(QPoint());

    // The character covers columns 0 to 199, so with a margin of 25 column 224 is near and 225 is
    // not. The panel counts only while it is shown.
    const struct {
        const char* where;
        QPoint cursor;
        bool panelShown;
        bool nearBy;
    } cases[] = {
        {"on the character", character + QPoint(100, 150), false, true},
        {"at the margin's last column", character + QPoint(200 + kMargin - 1, 150), false, true},
        {"just beyond the margin", character + QPoint(200 + kMargin, 150), false, false},
        {"in the margin above", character + QPoint(100, -kMargin), false, true},
        {"on a hidden panel", bar + QPoint(100, 50), false, false},
        {"on the shown panel", bar + QPoint(100, 50), true, true},
        {"below the shown panel's margin", bar + QPoint(100, 100 + kMargin), true, false},
    };
    for (const auto& [where, cursor, panelShown, nearBy] : cases) {
        panel.setVisible(panelShown);
        EXPECT_EQ(BallHoverWatch::near(cursor, &content, panel, kMargin), nearBy) << where;
    }
    // The panel is still shown from the last case, but this point is left of its margin and below
    // it, so the missing character alone decides.
    EXPECT_FALSE(BallHoverWatch::near(character + QPoint(100, 150), nullptr, panel, kMargin));
}

TEST(BallHoverWatch, LooksOnlyWhileTheBallShowsAndNotDuringADrag)
{
    BallHoverWatch watch;
    EXPECT_FALSE(watch.running());
    watch.setRunning(true);
    EXPECT_TRUE(watch.running());
    watch.pauseForDrag();
    EXPECT_FALSE(watch.running());
    // The end of a drag does not restart the watch by itself; the caller says whether the ball is
    // still shown.
    watch.resumeAfterDrag(false);
    EXPECT_FALSE(watch.running());
    watch.resumeAfterDrag(true);
    EXPECT_TRUE(watch.running());
    watch.setRunning(false);
    EXPECT_FALSE(watch.running());
}

}
