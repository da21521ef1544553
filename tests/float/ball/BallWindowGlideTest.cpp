/*
 * Moves a real but hidden widget and checks when it jumps, when it glides, and what stopping or
 * retargeting does. `to()` puts the window on a near place at once; for a far one it starts a
 * glide that advances on the event loop, so the tests wait until `gliding()` is false before they
 * read the final position.
 */
#include "float/ball/BallWindowGlide.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

namespace {

using lumiaro::BallWindowGlide;

constexpr int kWaitMs = 3000;

class WindowGlide : public testing::Test {
protected:
    WindowGlide()
    {
        // Never shown: the window manager would place a shown window again while it glides.
        window.setGeometry(100, 100, 200, 200);
    }

    QWidget window;
    BallWindowGlide glide{window};
};

TEST_F(WindowGlide, ANearPlaceIsJumpedToAndAFarOneGlidedTo)
{
    const struct {
        QPoint step;
        // The distance is the sum of both axes: 4 + 4 and 8 + 0 are jumped, 5 + 4 = 9 is glided,
        // although (5, 4) is shorter than (-8, 0) in a straight line.
        bool glides;
    } cases[] = {
        {{4, 4}, false},
        {{-8, 0}, false},
        {{5, 4}, true},
        {{300, -50}, true},
    };
    for (const auto& [step, glides] : cases) {
        SCOPED_TRACE(testing::Message() << step.x() << "," << step.y());
        // Measured from where the last row ended: (104, 104), (96, 104), (101, 108), then (401,
        // 58).
        const QPoint target = window.pos() + step;
        glide.to(target);
        EXPECT_EQ(glide.gliding(), glides);
        // No events have run yet, so the window can be on the target only if it jumped.
        EXPECT_EQ(window.pos() == target, !glides);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !glide.gliding(); }, kWaitMs));
        EXPECT_EQ(window.pos(), target);
    }
}

TEST_F(WindowGlide, AStoppedGlideLeavesTheWindowOnItsWayAndANewPlaceTakesOver)
{
    const QPoint start = window.pos();
    glide.to(start + QPoint(400, 0));
    // Waits for the first movement, so that the stop comes midway and not before the glide has
    // begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.pos() != start; }, kWaitMs));
    glide.stop();
    const QPoint stopped = window.pos();
    // Until no glide runs, after which the rest of it must not come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !glide.gliding(); }, kWaitMs));
    EXPECT_EQ(window.pos(), stopped);

    glide.to(start + QPoint(0, 300));
    // Close to the place just asked for but far from the window itself, so it is glided to, and
    // the later target wins.
    glide.to(start + QPoint(2, 2) + QPoint(0, 300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !glide.gliding(); }, kWaitMs));
    EXPECT_EQ(window.pos(), start + QPoint(2, 302));
}

}
