/*
 * Feeds mouse events straight into the pointer handling of a strategy window and checks what they
 * do to it. One handler serves three gestures, told apart by where the press lands: the handle
 * drags the window, a corner resizes it, and the video surface takes a click. A gesture runs from
 * press over moves to release, and handle returns whether the event was taken. The fixture
 * supplies the windows and the callbacks that the handler asks about screen limits, scale and
 * clicks.
 */
#include "game/views/StrategyPointer.h"
#include "platform/desktop/FloatingWindow.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using lumiaro::StrategyPointer;

namespace {

/// A window 700 × 400 at (200, 200) that may be sized from 490 × 280 to 840 × 480, with a video
/// surface inside and a drag handle in a window of its own, and the pointer over them. The
/// window is kept right of x = 0.
struct Pointed {
    Pointed()
    {
        // The flags are set before the geometry and before show, since changing them on a shown
        // window hides it.
        for (QWidget* shown : {&window, static_cast<QWidget*>(&handle)})
            shown->setWindowFlags(platform::floatingWindowFlags());
        window.setMinimumSize(490, 280);
        window.setMaximumSize(840, 480);
        window.setGeometry(200, 200, 700, 400);
        surface->setGeometry(100, 100, 200, 100);
        handle.setGeometry(900, 200, 32, 32);
        window.show();
        handle.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&handle));
    }

    // A mouse grab holds for the whole application. A case that stops in the middle of a gesture
    // would otherwise leave it to the next one.
    ~Pointed()
    {
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
    }

    /// Whether the pointer took a mouse event of `type` for `to` at `global`.
    bool send(QObject* to, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::NoButton,
              Qt::MouseButtons held = Qt::NoButton)
    {
        // The local position stays at (0, 0), so the expectations hold just when the handler works
        // from the global one.
        QMouseEvent event(type, QPointF(), QPointF(global), button, held, Qt::NoModifier);
        return pointer.handle(to, &event);
    }
    bool press(QObject* to, QPoint global, Qt::MouseButton button = Qt::LeftButton)
    {
        return send(to, QEvent::MouseButtonPress, global, button, button);
    }
    bool drag(QObject* to, QPoint global)
    {
        // During a move no button changes state, so the button is NoButton and the left one is
        // reported as held.
        return send(to, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
    }
    bool release(QObject* to, QPoint global)
    {
        // The released button is named but no longer held, which is why `held` keeps its default.
        return send(to, QEvent::MouseButtonRelease, global, Qt::LeftButton);
    }
    QPoint at(QPoint local) const { return window.geometry().topLeft() + local; }

    QWidget window;
    QWidget* surface = new QWidget(&window);
    // The handle has no parent and is a window of its own, so its place does not follow the
    // strategy window's.
    QPushButton handle;
    // The callback reads this when asked, so a case may change it after the pointer was built.
    bool acceptsClicks = true;
    // Declared last, because it is built from the members above and has to go before they do.
    StrategyPointer pointer{
        window,
        handle,
        surface,
        {&handle},
        StrategyPointer::Window{
            .keptOnScreen =
                [](QPoint wanted) { return QPoint(std::max(wanted.x(), 0), wanted.y()); },
            .screenScale = [] { return 1.0; },
            .acceptsClicks = [this] { return acceptsClicks; },
        }};
};

}

TEST(StrategyPointer, TheHandleDragsTheWindowKeptOnScreenAndTellsTheRelease)
{
    Pointed p;
    // The spy is connected before the press, so a release told too early would be counted too.
    QSignalSpy released(&p.pointer, &StrategyPointer::dragReleased);
    const QPoint start = p.window.pos();
    const QPoint grab = p.handle.geometry().center();

    // The button decides before the place does: a right press on the handle starts nothing.
    EXPECT_FALSE(p.press(&p.handle, grab, Qt::RightButton));
    EXPECT_FALSE(p.pointer.dragging());

    ASSERT_TRUE(p.press(&p.handle, grab));
    EXPECT_TRUE(p.pointer.dragging());
    EXPECT_TRUE(p.handle.isDown());
    EXPECT_TRUE(p.drag(&p.handle, grab + QPoint(30, 20)));
    EXPECT_EQ(p.window.pos(), start + QPoint(30, 20));
    // Once the window holds the drag, its own moves take it along too.
    EXPECT_TRUE(p.drag(&p.window, grab + QPoint(-1000, 40)));
    // Moves count from the place of the grab, not from the move before, so y is 40 below the start
    // and not 60. From x = 200 the move leads to -800, which keptOnScreen brings back to 0.
    EXPECT_EQ(p.window.pos(), QPoint(0, start.y() + 40));
    EXPECT_TRUE(p.release(&p.handle, grab));
    EXPECT_FALSE(p.pointer.dragging());
    EXPECT_FALSE(p.handle.isDown());
    EXPECT_EQ(released.count(), 1);
    // A move after the release leaves the window where it is.
    EXPECT_FALSE(p.drag(&p.window, grab + QPoint(50, 50)));
    EXPECT_EQ(p.window.pos(), QPoint(0, start.y() + 40));
}

TEST(StrategyPointer, OnlyACornerResizesWithTheShapeKeptAndTheOppositeCornerInPlace)
{
    const struct {
        QPoint pressed; // in the window
        // The corner rows travel along the window's own shape, 70 / 40 = 1.75. Growing gives about
        // 770 × 440 and shrinking about 630 × 360, both well within the size limits, so the limits
        // do not hide a wrong result.
        QPoint by;
        bool sizes;
        bool keepsTopLeft;
    } cases[] = {
        {{695, 395}, {70, 40}, true, true}, // bottom-right
        {{3, 3}, {70, 40}, true, false}, // top-left
        {{695, 3}, {-70, 40}, true, false}, // top-right
        {{350, 397}, {0, 60}, false, true}, // bottom edge
        {{2, 200}, {-60, 0}, false, true}, // left edge
        {{350, 200}, {60, 60}, false, true}, // inside
    };
    for (const auto& [pressed, by, sizes, keepsTopLeft] : cases) {
        // A fresh fixture for each row, so every resize starts from 700 × 400.
        Pointed p;
        QSignalSpy started(&p.pointer, &StrategyPointer::sizingStarted);
        QSignalSpy ended(&p.pointer, &StrategyPointer::sizingEnded);
        const QRect before = p.window.geometry();
        const QPoint global = p.at(pressed);
        // The press is taken exactly where a resize begins; on an edge or inside it is left to
        // others.
        EXPECT_EQ(p.press(&p.window, global), sizes) << pressed.x() << "," << pressed.y();
        EXPECT_EQ(p.pointer.sizing(), sizes);
        EXPECT_EQ(started.count(), sizes ? 1 : 0);
        // The move and the release are sent in the rows without a resize too, to show that they
        // change nothing there.
        p.drag(&p.window, global + by);
        p.release(&p.window, global + by);
        EXPECT_FALSE(p.pointer.sizing());
        EXPECT_EQ(ended.count(), sizes ? 1 : 0);
        const QRect after = p.window.geometry();
        if (!sizes) {
            EXPECT_EQ(after, before) << pressed.x() << "," << pressed.y();
            continue;
        }
        EXPECT_NE(after.size(), before.size()) << pressed.x() << "," << pressed.y();
        // 700 / 400 is 1.75; the tolerance leaves room for rounding to whole pixels.
        EXPECT_NEAR(after.width() / double(after.height()), 1.75, 0.01);
        // The corner in place is the one opposite the press: top-left for the bottom-right corner,
        // bottom-right for the top-left one, and bottom-left for the top-right one.
        if (keepsTopLeft)
            EXPECT_EQ(after.topLeft(), before.topLeft());
        else if (pressed.x() < 350)
            EXPECT_EQ(after.bottomRight(), before.bottomRight());
        else
            EXPECT_EQ(after.bottomLeft(), before.bottomLeft());
    }
}

TEST(StrategyPointer, LosingThePointerEndsAResizeAndAFixedWindowHasNoCorners)
{
    Pointed p;
    QSignalSpy ended(&p.pointer, &StrategyPointer::sizingEnded);
    ASSERT_TRUE(p.press(&p.window, p.at({695, 395})));
    // The grab can be lost with no release following. The resize has to end here all the same, or
    // later moves would go on sizing the window.
    QEvent ungrab(QEvent::UngrabMouse);
    p.pointer.handle(&p.window, &ungrab);
    EXPECT_FALSE(p.pointer.sizing());
    EXPECT_EQ(ended.count(), 1);

    // A fixed size makes the smallest and the largest size equal, so the point that began a resize
    // above is now an ordinary one.
    p.window.setFixedSize(700, 400);
    EXPECT_FALSE(p.press(&p.window, p.at({695, 395})));
    EXPECT_FALSE(p.pointer.sizing());
}

TEST(StrategyPointer, ThePointerShowsADiagonalOverACornerOnlyWhileTheWindowMayResize)
{
    const struct {
        QPoint over;
        std::optional<Qt::CursorShape> shape;
    } cases[] = {
        // Off the corners the window's own shape is back.
        {{3, 3}, Qt::SizeFDiagCursor},   {{695, 395}, Qt::SizeFDiagCursor},
        {{695, 3}, Qt::SizeBDiagCursor}, {{3, 395}, Qt::SizeBDiagCursor},
        {{350, 3}, std::nullopt},        {{350, 200}, std::nullopt},
    };
    Pointed p;
    // The rows share one window and their order counts: the two without a shape come after a
    // diagonal was set, so the arrow has to be restored.
    for (const auto& [over, shape] : cases) {
        // A move with no button held sets the shape but is not taken, so it still reaches the
        // widget.
        EXPECT_FALSE(p.send(&p.window, QEvent::MouseMove, p.at(over)));
        EXPECT_EQ(p.window.cursor().shape(), shape.value_or(Qt::ArrowCursor))
            << over.x() << "," << over.y();
    }
    p.window.setFixedSize(700, 400);
    p.send(&p.window, QEvent::MouseMove, p.at({3, 3}));
    EXPECT_EQ(p.window.cursor().shape(), Qt::ArrowCursor);
}

TEST(StrategyPointer, APressOnTheVideoIsAClickOnlyWhenItStaysAndTheVideoTakesClicks)
{
    const struct {
        // This answer is asked for at the press. When it is no, the release is not taken either,
        // because no click was begun.
        bool acceptsClicks;
        QPoint movedBy;
        bool taken;
        int clicks;
    } cases[] = {
        {true, {0, 0}, true, 1},
        {true, {1, 1}, true, 1},
        {true, {30, 0}, true, 0},
        {false, {0, 0}, false, 0},
    };
    for (const auto& [accepts, movedBy, taken, clicks] : cases) {
        Pointed p;
        p.acceptsClicks = accepts;
        QSignalSpy clicked(&p.pointer, &StrategyPointer::surfaceClicked);
        // The middle of the surface, which lies at (100, 100) and is 200 × 100.
        const QPoint on = p.at({200, 150});
        EXPECT_EQ(p.press(p.surface, on), taken);
        // The press went to the surface, while the move and the release reach the window; the
        // handler joins them into one gesture.
        p.drag(&p.window, on + movedBy);
        EXPECT_EQ(p.release(&p.window, on + movedBy), taken);
        EXPECT_EQ(clicked.count(), clicks) << movedBy.x() << "," << movedBy.y();
        // Whether or not it was a click, no grab may remain, or the window would go on receiving
        // the mouse for the whole application.
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}

TEST(StrategyPointer, OwnsTheWindowItsPartsAndTheirChildrenAlone)
{
    Pointed p;
    // A child of a part counts as owned although it was never named to the pointer.
    auto* inHandle = new QWidget(&p.handle);
    QWidget stranger;
    EXPECT_TRUE(p.pointer.owns(&p.window));
    EXPECT_TRUE(p.pointer.owns(p.surface));
    EXPECT_TRUE(p.pointer.owns(&p.handle));
    EXPECT_TRUE(p.pointer.owns(inHandle));
    EXPECT_FALSE(p.pointer.owns(&stranger));
    // owns takes a QObject, and one that is no widget is answered with false, even the pointer
    // itself.
    EXPECT_FALSE(p.pointer.owns(&p.pointer));
}
