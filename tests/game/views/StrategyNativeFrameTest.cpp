/*
 * Checks how a floating window gets its rounded shape and stays out of the task bar, first on a
 * widget that was never shown and then on one the desktop displays. The frame works on the
 * widget's native window, so the widget has to be shown before anything can take effect. After
 * each resize the shape is applied afresh and read back as the native window's mask.
 */
#include "game/views/StrategyNativeFrame.h"
#include "platform/desktop/FloatingWindow.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

using lumiaro::StrategyNativeFrame;

TEST(StrategyNativeFrame, BeforeTheNativeWindowExistsNothingIsAppliedCreatedOrRefused)
{
    QWidget window;
    window.setWindowFlags(platform::floatingWindowFlags());
    StrategyNativeFrame frame(window);
    frame.apply();
    EXPECT_FALSE(frame.roundedCorners());
    EXPECT_EQ(frame.hideFromTaskbar(), std::nullopt);
    EXPECT_EQ(window.windowHandle(), nullptr) << "the frame must not create the native window";
}

TEST(StrategyNativeFrame, TheShownWindowIsRoundedAtEachSizeAndStaysOutOfTheTaskBar)
{
    QWidget window;
    window.setWindowFlags(platform::floatingWindowFlags());
    window.setGeometry(200, 200, 700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    StrategyNativeFrame frame(window);
    // A second hiding finds the window out of the task bar already.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(frame.hideFromTaskbar(), std::nullopt) << attempt;

    for (const QSize size : {QSize(700, 400), QSize(490, 280), QSize(840, 480)}) {
        window.resize(size);
        // The native window takes its new size some time after the widget's resize, and a mask set
        // earlier could still belong to the old size.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.windowHandle()->size() == size; }));
        frame.apply();
        EXPECT_TRUE(frame.roundedCorners()) << size.width();
        const QRegion shape = window.windowHandle()->mask();
        EXPECT_EQ(shape.boundingRect(), QRect(QPoint(), size)) << size.width();
        const QPoint corners[] = {{0, 0},
                                  {size.width() - 1, 0},
                                  {0, size.height() - 1},
                                  {size.width() - 1, size.height() - 1}};
        for (const QPoint corner : corners)
            EXPECT_FALSE(shape.contains(corner)) << size.width() << " " << corner.x();
        // The middles of the top and left edges stay inside, so the cut takes the corners and not
        // whole rows or columns.
        for (const QPoint inside : {QPoint(size.width() / 2, 0), QPoint(0, size.height() / 2),
                                    QPoint(size.width() / 2, size.height() / 2)})
            EXPECT_TRUE(shape.contains(inside)) << size.width() << " " << inside.x();
    }
}
