#include "game/views/StrategyRestack.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace lumiaro;

TEST(StrategyRestack, AsksInOneTurnRestackOnceNeverInsideAnotherAndNotForAHiddenWindow)
{
    QWidget window;
    int raised = 0;
    StrategyRestack* restack = nullptr;
    StrategyRestack owned(window, [&] {
        ++raised;
        restack->now(); // A restack that the raise itself causes runs no second one.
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
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 2) << "the window went before the turn came";
}
