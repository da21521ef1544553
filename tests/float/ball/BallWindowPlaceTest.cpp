/*
 * Checks where a window may stand and which of its places are kept. A proposed place goes through
 * keepingVisible(), which shifts it just far enough that the content rectangle, not the whole
 * window, lies on the screen. Dragged places are stored per character and read back through a
 * static call, while the place held before docking lives in the object itself.
 */
#include "float/ball/BallWindowPlace.h"
#include "core/config/UserConfig.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

using lumiaro::BallWindowPlace;

// The window is never shown, so that no window manager moves it: its frame is its geometry.
class WindowPlace : public testing::Test {
protected:
    WindowPlace()
    {
        // A user of each case's own, so that what one case stores never meets the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        window.setGeometry(300, 200, 400, 400);
        content.setGeometry(50, 60, 100, 200);
    }
    ~WindowPlace() override { UserConfig::setUserId({}); }

    QWidget window;
    QWidget content{&window};
    // Takes the window by reference, so it has to be declared after it.
    BallWindowPlace place{window};
};

TEST_F(WindowPlace, TheCharacterStaysWholeOnItsScreenWhereverTheWindowIsTaken)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint inside = available.topLeft() + QPoint(10, 10);
    // The content starts at (50, 60) in the window and measures 100 by 200, so the window itself
    // may leave the screen by 50 on the left and 60 at the top. On the right, with a last visible
    // column of 1919, the kept x is 1919 - 50 - 100 + 1 = 1770, and the content then fills columns
    // 1820 to 1919.
    const struct {
        const char* where;
        QPoint proposed;
        QPoint kept;
    } cases[] = {
        {"inside", inside, inside},
        {"off the left edge",
         {available.left() - 500, inside.y()},
         {available.left() - 50, inside.y()}},
        {"off the top edge",
         {inside.x(), available.top() - 500},
         {inside.x(), available.top() - 60}},
        {"off the right edge",
         {available.right(), inside.y()},
         {available.right() - 50 - 100 + 1, inside.y()}},
    };
    for (const auto& [where, proposed, kept] : cases)
        EXPECT_EQ(place.keepingVisible(proposed, &content), kept) << where;
    // Without content there is nothing to keep visible, so even a place far off comes back
    // unchanged.
    EXPECT_EQ(place.keepingVisible({-5000, -5000}, nullptr), QPoint(-5000, -5000));
}

TEST_F(WindowPlace, ADraggedPlaceIsStoredForItsCharacterOnlyAndTheOpenPlaceOutlivesTheDock)
{
    EXPECT_FALSE(BallWindowPlace::stored(QStringLiteral("a")));
    place.storeDragged(QStringLiteral("a"));
    place.storeDragged(QString());
    EXPECT_EQ(BallWindowPlace::stored(QStringLiteral("a")), QPoint(300, 200));
    EXPECT_FALSE(BallWindowPlace::stored(QStringLiteral("b")));

    // Taken before the move, since afterwards it would hold (0, 500). The move alone must not
    // touch the stored place either.
    place.rememberOpen();
    window.move(0, 500);
    EXPECT_EQ(place.openPlace(), QPoint(300, 200));
    EXPECT_EQ(BallWindowPlace::stored(QStringLiteral("a")), QPoint(300, 200));
}

}
