/*
 * Drives the scroller over a real scroll bar and checks how it eases, adds up steps, gives way and
 * stops. The tests call onTick() themselves and run no event loop, so the values don't depend on
 * timing. Each test makes a bar, asks for a distance with scrollBy() and then ticks.
 */
#include "ui/scroll/WheelSmoothScroller.h"

#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using lumiaro::WheelSmoothScroller;

namespace {

/// Ticks until the scroller rests, and returns each value it gave the bar.
std::vector<int> runToRest(WheelSmoothScroller& scroller, QScrollBar& bar)
{
    std::vector<int> values;
    // The cap of 1000 ticks ends the loop for a scroller that never rests. A tick that leaves the
    // bar's value unchanged adds no entry, so a caller can ask for strict growth.
    for (int tick = 0; tick < 1000 && scroller.isAnimating(); ++tick) {
        scroller.onTick();
        if (values.empty() || values.back() != bar.value())
            values.push_back(bar.value());
    }
    return values;
}

std::unique_ptr<QScrollBar> barAt(int value, int maximum = 1000)
{
    auto bar = std::make_unique<QScrollBar>(Qt::Vertical);
    bar->setRange(0, maximum);
    bar->setValue(value);
    return bar;
}

}

TEST(WheelSmoothScroller, EasesTowardTheTargetAndEndsOnItExactly)
{
    auto bar = barAt(0);
    WheelSmoothScroller scroller(bar.get(), nullptr);
    scroller.scrollBy(100);
    const std::vector<int> values = runToRest(scroller, *bar);
    ASSERT_GE(values.size(), 4u);
    // Each tick covers about 22% of what is left: 100 gives 22, the remaining 78 gives 17, the
    // remaining 61 gives 13.
    EXPECT_EQ(values[0], 22);
    EXPECT_EQ(values[1], 39);
    EXPECT_EQ(values[2], 52);
    EXPECT_EQ(values.back(), 100);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_GT(values[i], values[i - 1]) << "step " << i;
}

TEST(WheelSmoothScroller, StepsAddUpAndStayInsideTheRange)
{
    // Steps add to the target, not to where the bar has got to: 500 with -120 and 20 ends at 400,
    // although a tick runs in between.
    const struct {
        int start;
        std::vector<int> steps;
        int end;
    } cases[] = {
        {0, {100, 100}, 200}, {500, {-120, 20}, 400}, {950, {100, 100}, 1000},
        {30, {-100}, 0},      {10, {3}, 13},
    };
    for (const auto& [start, steps, end] : cases) {
        auto bar = barAt(start);
        WheelSmoothScroller scroller(bar.get(), nullptr);
        for (int step : steps) {
            scroller.scrollBy(step);
            scroller.onTick();
        }
        const std::vector<int> values = runToRest(scroller, *bar);
        EXPECT_EQ(bar->value(), end) << "from " << start;
        for (int value : values)
            EXPECT_TRUE(value >= std::min(start, end) && value <= std::max(start, end))
                << "from " << start << " passed through " << value;
    }
}

TEST(WheelSmoothScroller, YieldsToWhoeverElseMovesTheBar)
{
    auto bar = barAt(0);
    WheelSmoothScroller scroller(bar.get(), nullptr);
    scroller.scrollBy(300);
    scroller.onTick();
    bar->setValue(700); // the user drags the bar
    scroller.onTick();
    EXPECT_FALSE(scroller.isAnimating());
    EXPECT_EQ(bar->value(), 700);

    // The new scroll starts from the bar's present 700; the abandoned target of 300 plays no part.
    scroller.scrollBy(100);
    runToRest(scroller, *bar);
    EXPECT_EQ(bar->value(), 800);
}

TEST(WheelSmoothScroller, OutlivesItsBar)
{
    auto bar = barAt(0);
    WheelSmoothScroller scroller(bar.get(), nullptr);
    scroller.scrollBy(100);
    // The bar is deleted in mid-scroll, so the next tick must end the animation without touching
    // it.
    bar.reset();
    scroller.onTick();
    EXPECT_FALSE(scroller.isAnimating());
    scroller.scrollBy(100);
    EXPECT_FALSE(scroller.isAnimating());
}
