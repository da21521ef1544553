#include "roomscene/page/SnapshotOverlay.h"

#include <gtest/gtest.h>

using lumiaro::roomscene::sceneCoverScale;
using lumiaro::roomscene::snapshotTargetRect;

TEST(SnapshotGeometry, KeepsTheDesignCanvasWhereTheSceneWillPutIt)
{
    const struct {
        QSizeF taken;
        QSizeF shown;
        QRectF target;
    } cases[] = {
        {{1440, 810}, {1920, 810}, {0, -135, 1920, 1080}},
        {{1440, 810}, {1440, 1000}, {-168.889, 0, 1777.78, 1000}},
        {{1440, 1000}, {1920, 1000}, {182.4, -40, 1555.2, 1080}},
        {{1920, 1080}, {1920, 1080}, {0, 0, 1920, 1080}},
    };
    for (const auto& [taken, shown, expected] : cases) {
        const QRectF target =
            snapshotTargetRect(shown, taken, sceneCoverScale(taken.width(), taken.height()));
        EXPECT_NEAR(target.x(), expected.x(), 0.01);
        EXPECT_NEAR(target.y(), expected.y(), 0.01);
        EXPECT_NEAR(target.width(), expected.width(), 0.01);
        EXPECT_NEAR(target.height(), expected.height(), 0.01);
    }
    EXPECT_TRUE(snapshotTargetRect({100, 100}, {0, 50}, 1.0).isEmpty());
    EXPECT_TRUE(snapshotTargetRect({100, 100}, {50, 50}, 0).isEmpty());
}
