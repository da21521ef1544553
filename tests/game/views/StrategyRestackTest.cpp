/*
 * Checks when the strategy window's stack of windows is put in order again. An ask is either
 * carried out at once with now or put off to the next turn of the event loop with schedule, where
 * several asks become one. Events come in through notice, which decides by widget, type and
 * ownership whether to schedule. The raise is a callback that counts, so no real stacking is
 * looked at.
 */
#include "game/views/StrategyRestack.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumiaro;

TEST(StrategyRestack, AsksInOneTurnRestackOnceNeverInsideAnotherAndNotForAHiddenWindow)
{
    QWidget window;
    int raised = 0;
    // The callback needs the object it is handed to, so it goes through a pointer that is set once
    // the object exists.
    StrategyRestack* restack = nullptr;
    StrategyRestack owned(window, [&] {
        ++raised;
        restack->now(); // A restack that the raise itself causes runs no second one.
        // Dropped as well while a raise runs; kept, it would make each raise cause another in the
        // next turn, without end.
        restack->schedule();
    });
    restack = &owned;

    owned.schedule();
    owned.now();
    EXPECT_EQ(raised, 0) << "a hidden window restacks nothing";
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    owned.schedule();
    owned.schedule();
    owned.schedule();
    EXPECT_EQ(raised, 0) << "only once the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
    owned.now();
    EXPECT_EQ(raised, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 2);

    owned.schedule();
    // Whether the window shows is looked at again when the turn comes, not just when the ask is
    // made.
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 2) << "the window went before the turn came";
}

TEST(StrategyRestack, OnlyAStackingEventOnOneOfItsWindowsOrAFloatPopupRestacks)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget ownWindow;
    QWidget child(&window);
    QWidget stranger;
    int raised = 0;
    StrategyRestack restack(window, [&] { ++raised; });

    enum Who { Own, Child, Stranger, Nobody };
    const struct {
        // The caller says whether the widget belongs to the strategy window. That alone is not
        // enough: a child that is no window, or no widget at all, restacks nothing.
        Who who;
        bool ours;
        QEvent::Type type;
        bool restacks;
    } cases[] = {
        {Own, true, QEvent::Show, true},
        {Own, true, QEvent::Hide, true},
        {Own, true, QEvent::WindowActivate, true},
        {Own, true, QEvent::WindowStateChange, true},
        {Own, true, QEvent::ZOrderChange, true},
        {Own, true, QEvent::WinIdChange, true},
        {Own, true, QEvent::Resize, false},
        {Own, true, QEvent::Move, false},
        {Own, true, QEvent::WindowDeactivate, false},
        {Child, true, QEvent::Show, false},
        {Stranger, false, QEvent::Show, false},
        {Nobody, true, QEvent::Show, false},
    };
    for (const auto& [who, ours, type, restacks] : cases) {
        const QWidget* widget = who == Own        ? &ownWindow
                                : who == Child    ? &child
                                : who == Stranger ? &stranger
                                                  : nullptr;
        // Each row counts from zero, so a raise is put down to the event that caused it.
        raised = 0;
        restack.notice(widget, type, ours);
        QCoreApplication::processEvents();
        EXPECT_EQ(raised, restacks ? 1 : 0) << int(who) << " " << int(type);
    }
}
