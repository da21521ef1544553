#include "game/views/StrategyGeometry.h"
#include "game/views/StrategyBarLayout.h"

#include <gtest/gtest.h>

#include <optional>

using namespace lumiaro;

TEST(StrategyGeometry, TheWindowIsSizedForItsScreenWithinItsLimitsAndTheUsersWidth)
{
    const struct {
        double scale;
        QSize preferredDp;
        QSize minimum, maximum, size;
    } cases[] = {
        {1.0, {-1, -1}, {490, 280}, {840, 480}, {700, 400}},
        {1.0, {600, 343}, {490, 280}, {840, 480}, {600, 343}},
        {1.0, {840, 480}, {490, 280}, {840, 480}, {840, 480}},
        {2.0, {-1, -1}, {980, 560}, {1680, 960}, {1400, 800}},
        {2.0, {490, 280}, {980, 560}, {1680, 960}, {980, 560}},
        {0.5, {-1, -1}, {245, 140}, {420, 240}, {350, 200}},
        // A width that lost its height keeps the default.
        {1.0, {600, -1}, {490, 280}, {840, 480}, {700, 400}},
    };
    for (const auto& [scale, preferredDp, minimum, maximum, size] : cases) {
        const StrategySizeLimits limits = strategySizeLimits(scale);
        EXPECT_EQ(limits.minimum, minimum) << scale;
        EXPECT_EQ(limits.maximum, maximum) << scale;
        EXPECT_EQ(strategyTargetSize(scale, preferredDp, limits), size)
            << scale << " " << preferredDp.width();
    }
}

TEST(StrategyGeometry, TheStoredSizeIsInDesignPixelsBetweenItsLimits)
{
    const struct {
        int widthPx;
        double scale;
        QSize designSize;
    } cases[] = {
        {700, 1.0, {700, 400}}, {1400, 2.0, {700, 400}}, {1000, 1.0, {840, 480}},
        {100, 1.0, {490, 280}}, {600, 1.0, {600, 343}},  {301, 0.5, {602, 344}},
    };
    for (const auto& [widthPx, scale, designSize] : cases)
        EXPECT_EQ(strategyDesignSizeOf(widthPx, scale), designSize) << widthPx << "@" << scale;
    EXPECT_EQ(strategyDesignSize(-20), QSize(490, 280));
}

TEST(StrategyGeometry, TheWindowOpensAtItsStoredPlaceElseAboveTheBallElseInTheCorner)
{
    const QSize size(700, 400);
    const QRect ball(100, 900, 60, 60);
    const QRect area(0, 0, 1920, 1040);
    const QPoint current(5, 6);
    const struct {
        std::optional<QPoint> saved;
        QRect anchor;
        std::optional<QRect> available;
        QPoint expected;
    } cases[] = {
        {QPoint(300, 200), ball, area, {300, 200}},
        {std::nullopt, ball, area, {100, 490}},
        {std::nullopt, QRect(), area, {1204, 624}},
        {std::nullopt, QRect(), std::nullopt, current},
    };
    for (const auto& [saved, anchor, available, expected] : cases)
        EXPECT_EQ(strategyFirstPosition(saved, anchor, 10, available, size, current), expected)
            << expected.x() << "," << expected.y();
}

TEST(StrategyGeometry, TheFrameIsKeptInsideTheAvailableArea)
{
    const QRect area(0, 0, 1920, 1040);
    const QPoint at(100, 100);
    const struct {
        QPoint wanted;
        QRect frame;
        QPoint kept;
    } cases[] = {
        {{300, 200}, {at, QSize(700, 400)}, {300, 200}},
        {{-50, 100}, {at, QSize(700, 400)}, {0, 100}},
        {{1500, 900}, {at, QSize(700, 400)}, {1220, 640}},
        // A frame larger than the area lies at its top-left.
        {{500, 500}, {at, QSize(2000, 1100)}, {0, 0}},
        // A frame drawn around the window keeps itself inside, not the window.
        {{0, 0}, {QPoint(95, 80), QSize(710, 425)}, {5, 20}},
    };
    for (const auto& [wanted, frame, kept] : cases)
        EXPECT_EQ(strategyKeptOnScreen(wanted, frame, at, area), kept)
            << wanted.x() << "," << wanted.y();
}

TEST(StrategyGeometry, ADraggedCornerSizesInTheScreensPixelsAndKeepsTheOppositeCorner)
{
    const QRect start(100, 100, 700, 400);
    const QSize minimum(490, 280), maximum(840, 480);
    const struct {
        StrategyCorner corner;
        QPoint delta;
        double ratio;
        QRect expected;
    } cases[] = {
        {StrategyCorner::TopLeft, {-70, -40}, 1.0, {30, 60, 770, 440}},
        {StrategyCorner::BottomRight, {70, 40}, 1.5, {100, 100, 770, 440}},
        {StrategyCorner::BottomRight, {500, 500}, 1.0, {100, 100, 840, 480}},
        {StrategyCorner::TopRight, {-400, 0}, 2.0, {100, 220, 490, 280}},
        {StrategyCorner::None, {70, 40}, 1.0, start},
    };
    for (const auto& [corner, delta, ratio, expected] : cases)
        EXPECT_EQ(strategyCornerDragRect(start, corner, delta, ratio, minimum, maximum), expected)
            << int(corner) << " @" << ratio;
}

TEST(StrategyBars, TheirLengthsScaleFromTheDesignAndNeverVanish)
{
    const StrategyBarLayout one = StrategyBarLayout::at(1.0);
    EXPECT_EQ(one.button, 25);
    EXPECT_EQ(one.action, QSize(76, 35));
    EXPECT_EQ(one.actionSpacing, 10);
    EXPECT_EQ(one.actionMargins, QMargins(8, 5, 8, 5));
    EXPECT_DOUBLE_EQ(one.actionRadius, 42);
    EXPECT_EQ(one.bottomHeight, 50);
    EXPECT_EQ(one.separator, QSize(1, 20));
    EXPECT_EQ(one.labelPadding, 2);
    EXPECT_EQ(one.textFont, 16);

    // The free room around the buttons is split with the smaller half first.
    const StrategyBarLayout larger = StrategyBarLayout::at(1.2);
    EXPECT_EQ(larger.button, 30);
    EXPECT_EQ(larger.action, QSize(91, 42));
    EXPECT_EQ(larger.actionMargins, QMargins(9, 6, 10, 6));
    EXPECT_EQ(larger.spacerBefore, 14);
    EXPECT_EQ(larger.spacerAfter, 13);

    const StrategyBarLayout tiny = StrategyBarLayout::at(0.01);
    for (const int length :
         {tiny.button, tiny.action.width(), tiny.action.height(), tiny.bottomHeight,
          tiny.separator.width(), tiny.check, tiny.labelFont, tiny.textFont})
        EXPECT_EQ(length, 1);
    EXPECT_EQ(tiny.actionMargins, QMargins());

    const struct {
        int width;
        int inset;
    } insets[] = {{700, 10}, {1400, 20}, {35, 1}, {30, 0}};
    for (const auto& [width, inset] : insets)
        EXPECT_EQ(StrategyBarLayout::actionInset(width), inset) << width;
}

TEST(StrategyBars, AVideoShowsItsControlsWhileLoadingAndAnImageOnlyWhenLoaded)
{
    using W = StrategyBarsShown::Window;
    const struct {
        W window;
        StrategyBarsShown shown;
    } cases[] = {
        {W{.shown = true, .video = true, .hovered = true}, {true, true}},
        {W{.shown = true, .video = true, .loading = true}, {true, true}},
        {W{.shown = true, .video = true}, {false, false}},
        {W{.shown = true, .image = true, .hovered = true}, {true, true}},
        {W{.shown = true, .image = true, .hovered = true, .loading = true}, {false, true}},
        {W{.shown = true, .image = true, .loading = true}, {false, true}},
        {W{.shown = true, .hovered = true}, {false, true}},
        {W{.shown = true, .sizing = true, .video = true, .hovered = true}, {false, false}},
        {W{.video = true, .hovered = true, .loading = true}, {false, false}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(StrategyBarsShown::of(cases[i].window), cases[i].shown) << "case " << i;
}
