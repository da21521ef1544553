/*
 * Checks when runAfterFirstWindowShown runs its callback: once, after a real window is exposed,
 * and not at all if the context object is destroyed first. The tests count the runs, wait for
 * exposure, then call settle so that a run still queued would show up in the count.
 */
#include "ui/window/FirstShownWindow.h"

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kExposeMs = 10000;

/// Handles whatever is queued now, and what that queues in turn, without waiting for time.
void settle()
{
    // One round may queue work for the next, hence the repeats; three is the limit.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

struct Record {
    int runs = 0;
    bool windowWasExposed = false;
};

}

TEST(FirstShownWindow, WaitsForAWindowOnTheScreenNotForWidgetsPaintedElsewhere)
{
    Record record;
    QWidget window;
    window.resize(320, 200);
    runAfterFirstWindowShown(&window, [&] {
        ++record.runs;
        // Read inside the callback, because the state at that moment matters. windowHandle is null
        // until the widget has a native window.
        record.windowWasExposed = window.windowHandle() && window.windowHandle()->isExposed();
    });

    QWidget offScreen;
    offScreen.resize(320, 200);
    // grab paints the widget into a picture without showing it.
    const QPixmap painted = offScreen.grab();
    QWidget tip(nullptr, Qt::ToolTip);
    tip.resize(60, 20);
    tip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip, kExposeMs));
    settle();
    EXPECT_FALSE(painted.isNull());
    EXPECT_EQ(record.runs, 0) << "an off-screen paint or a tooltip counted as the first window";

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.runs > 0; }, kExposeMs));
    EXPECT_TRUE(record.windowWasExposed);
    // Showing the window a second time must leave the count at 1.
    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kExposeMs));
    settle();
    EXPECT_EQ(record.runs, 1);
}

TEST(FirstShownWindow, RunsOnALaterTurnWhenAWindowIsShownAlready)
{
    QWidget window;
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kExposeMs));

    int runs = 0;
    runAfterFirstWindowShown(&window, [&] { ++runs; });
    // Checked before events are processed: the callback must be queued, not called directly.
    EXPECT_EQ(runs, 0) << "ran inside the call";
    settle();
    EXPECT_EQ(runs, 1);
}

TEST(FirstShownWindow, NothingRunsOnceItsContextIsGone)
{
    int runs = 0;
    auto context = std::make_unique<QObject>();
    runAfterFirstWindowShown(context.get(), [&] { ++runs; });
    // Destroyed while the callback is still waiting, before a window is shown.
    context.reset();

    QWidget window;
    window.resize(320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kExposeMs));
    settle();
    EXPECT_EQ(runs, 0);
}
