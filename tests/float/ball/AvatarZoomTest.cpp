#include "float/ball/AvatarZoom.h"

#include "core/config/UserConfig.h"

#include <gtest/gtest.h>

namespace {

constexpr double kNear = 1e-9;
const QString kAgent = QStringLiteral("agent-zoom");

class AvatarZoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("zoom-user"));
        UserConfig::setCurrentAgentId(kAgent);
        // A 1080 px screen at scale 1 allows twice the design height.
        zoom.fitScreens({1080}, 1.0);
    }
    void TearDown() override { UserConfig::setUserId({}); }

    lumiaro::AvatarZoom zoom;
};

// A notch is a tenth of zoom, held between 0.4 and the screen's limit; a turn too small to
// count changes nothing.
TEST_F(AvatarZoomTest, TheWheelTurnsTheZoomInsideItsLimits)
{
    const struct {
        int delta;
        double zoom;
        bool changed;
    } cases[] = {
        {120, 1.1, true},  {-240, 0.8, true}, {-1200, 0.4, true},
        {2400, 2.0, true}, {1, 1.0, false},   {0, 1.0, false},
    };
    for (const auto& [delta, expected, changed] : cases) {
        lumiaro::AvatarZoom fresh;
        fresh.fitScreens({1080}, 1.0);
        EXPECT_EQ(fresh.wheel(delta, false), changed) << delta;
        EXPECT_NEAR(fresh.zoom(), expected, kNear) << delta;
        EXPECT_EQ(fresh.recentlyTurned(), changed) << delta;
    }
}

// The pet's and the comic zoom are turned and stored apart, and come back for the character.
TEST_F(AvatarZoomTest, EachStyleKeepsItsOwnZoomForTheCharacter)
{
    ASSERT_TRUE(zoom.wheel(240, false));
    ASSERT_TRUE(zoom.wheel(-360, true));
    EXPECT_NEAR(zoom.zoom(), 1.2, kNear);
    EXPECT_NEAR(zoom.comicZoom(), 0.7, kNear);
    EXPECT_NEAR(zoom.forLayout(false, false), 1.2, kNear);
    EXPECT_NEAR(zoom.forLayout(false, true), 0.7, kNear);
    EXPECT_NEAR(zoom.forLayout(true, true), 1.0, kNear);

    lumiaro::AvatarZoom later;
    later.fitScreens({1080}, 1.0);
    later.restore(kAgent);
    EXPECT_NEAR(later.zoom(), 1.2, kNear);
    EXPECT_NEAR(later.comicZoom(), 0.7, kNear);
    later.restore(QString());
    EXPECT_NEAR(later.zoom(), 1.0, kNear);
    EXPECT_NEAR(later.comicZoom(), 1.0, kNear);
}

// A smaller screen lowers the pet's zoom to what it allows; a stored zoom beyond it comes back
// held at it.
TEST_F(AvatarZoomTest, ASmallerScreenHoldsTheZoomAtItsLimit)
{
    ASSERT_TRUE(zoom.wheel(960, false));
    EXPECT_NEAR(zoom.zoom(), 1.8, kNear);
    zoom.fitScreens({810}, 1.0);
    EXPECT_NEAR(zoom.maxZoom(), 1.5, kNear);
    EXPECT_NEAR(zoom.zoom(), 1.5, kNear);

    lumiaro::AvatarZoom later;
    later.fitScreens({810}, 1.0);
    later.restore(kAgent);
    EXPECT_NEAR(later.zoom(), 1.5, kNear);
}

}
