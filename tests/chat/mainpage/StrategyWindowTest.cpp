/*
 * Tests the floating strategy window at two levels. The geometry and stacking rules are plain
 * functions, checked with tables of numbers. The rest needs a real desktop: `ShownStrategy` shows
 * the window at 700 by 400, and the tests move the actual pointer to resize it, bring up its bars
 * and pause its video. Window changes arrive later than the input that causes them, so results are
 * awaited, and a fixed delay is used where nothing should happen.
 */
#include "chat/mainpage/play/GameStrategyWidget.h"
#include "chat/mainpage/play/VideoControlOverlay.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/VideoPlayerWidget.h"

#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumiaro;

namespace {

// Address of a sample picture or video, taken from the development server's media in the build
// folder.
QUrl sample(const char* name)
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat" / name).string()));
}

/// A strategy window shown at its default place, and the desktop's pointer away from it.
class ShownStrategy : public testing::Test {
protected:
    ShownStrategy()
    {
        // The pointer is moved away first; left over the place where the window opens, it would
        // make the window hovered from the start.
        RealPointer::returnToStart();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Being exposed does not yet mean having the final size, and the tests below count on
        // exactly 700 by 400.
        EXPECT_TRUE(test::waitUntil([&] { return window.size() == QSize(700, 400); }));
    }

    GameStrategyWidget window;
    RealPointer pointer;
};

}

TEST(StrategyGeometry, OnlyTheCornersResizeAndTheyKeepTheShapeAndTheOppositeCorner)
{
    const QSize size(700, 400);
    // With a margin of 8 a point must be near two edges at once: (697, 3) lies close to the right
    // and the top, while (350, 2) is near the top alone. A point outside the window, such as (-1,
    // -1), hits nothing.
    const struct {
        QPoint point;
        StrategyCorner corner;
    } hits[] = {
        {{2, 2}, StrategyCorner::TopLeft},      {{697, 3}, StrategyCorner::TopRight},
        {{1, 398}, StrategyCorner::BottomLeft}, {{699, 399}, StrategyCorner::BottomRight},
        {{350, 2}, StrategyCorner::None},       {{2, 200}, StrategyCorner::None},
        {{699, 200}, StrategyCorner::None},     {{350, 200}, StrategyCorner::None},
        {{-1, -1}, StrategyCorner::None},
    };
    for (const auto& [point, corner] : hits)
        EXPECT_EQ(strategyCornerAt(point, size, 8), corner) << point.x() << "," << point.y();

    const QRect start(100, 100, 700, 400);
    const QSize minimum(490, 280), maximum(840, 480);
    // The limits keep the 700 to 400 shape. A proposal of 1000 by 900 is cut to 840 by 480, and
    // since the bottom edge stays at 499 the top moves to 499 - 480 + 1 = 20. For 875 by 400 the
    // expected size is the nearest point of that shape: (875 * 7 + 400 * 4) / 65 is about 118.85,
    // which times 7 and 4 rounds to 832 by 475.
    const struct {
        StrategyCorner corner;
        QSize proposed;
        QRect expected;
    } drags[] = {
        // Dragging the top-left corner out keeps the bottom-right corner at (799, 499).
        {StrategyCorner::TopLeft, {770, 440}, QRect(QPoint(30, 60), QSize(770, 440))},
        {StrategyCorner::BottomRight, {770, 440}, QRect(QPoint(100, 100), QSize(770, 440))},
        {StrategyCorner::TopRight, {1000, 900}, QRect(QPoint(100, 20), QSize(840, 480))},
        {StrategyCorner::BottomLeft, {100, 100}, QRect(QPoint(310, 100), QSize(490, 280))},
        // A wider proposal than its height allows lands on the line between the two.
        {StrategyCorner::BottomRight, {875, 400}, QRect(QPoint(100, 100), QSize(832, 475))},
    };
    for (const auto& [corner, proposed, expected] : drags) {
        const QRect got = strategySizingRect(start, corner, proposed, minimum, maximum);
        EXPECT_EQ(got, expected) << int(corner);
        // Whole pixels cannot hold the ratio exactly: 832 / 475 is about 1.752, hence the
        // tolerance.
        EXPECT_NEAR(got.width() / double(got.height()), kStrategyAspect, 0.01);
    }
}

TEST(StrategyStacking, PopupsAreLiftedOnlyWhenTheLowestLiesBelowAStrategyWindow)
{
    // Bottom first; true is a float popup, false a strategy window or one of its bars.
    const struct {
        // The lowest popup decides. In {false, true, false, true} one popup is on top, but the
        // other lies under a strategy window, so a lift is needed. Without any popup there is
        // nothing to lift.
        std::vector<bool> order;
        bool lift;
    } cases[] = {
        {{false, true, true}, false}, {{true, false}, true},   {{false, true, false, true}, true},
        {{true, true}, false},        {{false, false}, false}, {{}, false},
    };
    for (const auto& [order, lift] : cases)
        EXPECT_EQ(strategyCoversPopups(order), lift);
}

TEST_F(ShownStrategy, DraggingTheTopLeftCornerResizesWithTheShapeKeptAndAnEdgeDoesNothing)
{
    ASSERT_TRUE(RealPointer::available());
    const QRect before = window.frameGeometry();
    pointer.moveTo(before.topLeft() + QPoint(2, 2));
    pointer.press();
    // From the press at (2, 2) this is a move of 70 left and 40 up, which asks for 770 by 440, the
    // same shape as before.
    pointer.dragTo(before.topLeft() + QPoint(-68, -38));
    pointer.release();
    ASSERT_TRUE(test::waitUntil([&] { return !window.isSizing() && window.width() > 700; }));
    EXPECT_EQ(window.frameGeometry().bottomRight(), before.bottomRight());
    EXPECT_NEAR(window.width() / double(window.height()), kStrategyAspect, 0.01);
    EXPECT_EQ(window.preferredSizeDp().width(), window.width());

    const QRect sized = window.frameGeometry();
    // The middle of the top edge, as close to the border as the corner press was, but far from
    // both corners.
    pointer.moveTo(QPoint(sized.center().x(), sized.top() + 2));
    pointer.press();
    pointer.dragTo(QPoint(sized.center().x(), sized.top() - 60));
    pointer.release();
    QTest::qWait(200); // Nothing confirms that nothing happened.
    EXPECT_EQ(window.frameGeometry(), sized);
}

TEST_F(ShownStrategy, ItsBarsAreWindowsOfTheirOwnOverItsEdgesWhileThePointerIsOverIt)
{
    ASSERT_TRUE(RealPointer::available());
    ASSERT_TRUE(window.showImage(sample("clip.jpg")));
    ASSERT_TRUE(test::waitUntil([&] { return !window.isBusy(); }));
    EXPECT_FALSE(window.actionBar()->isVisible());

    pointer.moveTo(window.frameGeometry().center());
    ASSERT_TRUE(test::waitUntil([&] { return window.actionBar()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return window.bottomBar()->isVisible(); }));
    // The casts give both bars one type, which the braced list needs for the loop.
    for (const QWidget* bar :
         {static_cast<QWidget*>(window.actionBar()), static_cast<QWidget*>(window.bottomBar())}) {
        EXPECT_TRUE(bar->isWindow());
        EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    const QRect frame = window.geometry();
    const QRect action = window.actionBar()->geometry();
    // The action bar sits 10 pixels in from the top and right edges of the window.
    EXPECT_EQ(action.topRight(), frame.topRight() + QPoint(-10, 10));
    EXPECT_EQ(action.size(), QSize(76, 35));
    const QRect bottom = window.bottomBar()->geometry();
    EXPECT_EQ(bottom.bottomLeft(), frame.bottomLeft() + QPoint(1, 0));
    // Two pixels narrower than the window and starting one pixel in, so one pixel of the frame
    // shows on either side.
    EXPECT_EQ(bottom.size(), QSize(698, 50));
    EXPECT_EQ(window.bottomBar()->bottomCornerRadius(),
              window.hasRoundedCorners() ? GameStrategyWidget::kFrameRadius : 0);

    // Over a bar the window still counts as hovered.
    pointer.moveTo(action.center());
    // The bars are separate windows, so moving onto one leaves the strategy window itself. The
    // wait gives a wrong hiding time to show.
    QTest::qWait(100);
    EXPECT_TRUE(window.isHovered());
    EXPECT_TRUE(window.actionBar()->isVisible());

    pointer.moveTo(frame.topLeft() - QPoint(40, 40));
    EXPECT_TRUE(test::waitUntil([&] { return !window.actionBar()->isVisible(); }));
    EXPECT_FALSE(window.bottomBar()->isVisible());
}

TEST_F(ShownStrategy, AClickOnTheVideoPausesItAndAPressThatMovesDoesNot)
{
    ASSERT_TRUE(RealPointer::available());
    auto* player = window.player()->controller()->player();
    ASSERT_TRUE(window.playVideo(sample("clip.mp4")));
    player->setLoops(QMediaPlayer::Infinite); // The sample is shorter than the case.
    // Playing is not enough: the window must also have stopped being busy before the clicks are
    // tried.
    ASSERT_TRUE(test::waitUntil(
        [&] { return player->playbackState() == QMediaPlayer::PlayingState && !window.isBusy(); }));
    const QPoint middle = window.frameGeometry().center();

    pointer.moveTo(middle);
    pointer.press();
    // A press that travels 40 pixels is a drag, so its release must not toggle the playback.
    pointer.dragTo(middle + QPoint(40, 0));
    pointer.release();
    QTest::qWait(200); // Nothing confirms that nothing happened.
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    pointer.clickAt(middle);
    ASSERT_TRUE(
        test::waitUntil([&] { return player->playbackState() == QMediaPlayer::PausedState; }));
    pointer.clickAt(middle);
    EXPECT_TRUE(
        test::waitUntil([&] { return player->playbackState() == QMediaPlayer::PlayingState; }));
}

TEST_F(ShownStrategy, HasARoundedFrameAndLogsTheVideosGeometryOnceFramesArrive)
{
    testing_support::LogCapture log;
    EXPECT_TRUE(window.hasRoundedCorners());
    EXPECT_FALSE(window.windowHandle()->mask().isEmpty());
    // The mask leaves out the corner pixel and keeps the middle, which is what makes the frame
    // round.
    EXPECT_FALSE(window.windowHandle()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.windowHandle()->mask().contains(QPoint(350, 200)));

    ASSERT_TRUE(window.playVideo(sample("clip.mp4")));
    // The line with the video's geometry comes after playback has been requested, so it is awaited
    // rather than read at once.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("host=700x400 frame=") > 0; }));
    EXPECT_GT(log.count("widget="), 0);
}
