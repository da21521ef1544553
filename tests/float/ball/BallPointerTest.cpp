#include "float/ball/BallPointer.h"

#include "float/ball/BallGeometry.h"
#include "float/ball/PopupBallModel.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWidget>

namespace {

constexpr QPoint kWindowAt{200, 100};
constexpr QRect kAvatar{20, 10, 100, 200};
constexpr QRect kDocked{0, 0, 50, 50};
constexpr QPoint kOnAvatar{60, 60};
constexpr QPoint kOffAvatar{150, 60};
constexpr int kNotch = 120;

QMouseEvent mouse(QEvent::Type type, QPoint at, Qt::MouseButton button,
                  Qt::MouseButtons buttons = Qt::NoButton, QPoint moved = {})
{
    const QPointF local(at + moved);
    return QMouseEvent(type, local, local + kWindowAt, button, buttons, Qt::NoModifier);
}

QWheelEvent wheel(QPoint at, int delta)
{
    const QPointF local(at);
    return QWheelEvent(local, local + kWindowAt, QPoint(), QPoint(0, delta), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
}

class BallPointerTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.setGeometry(QRect(kWindowAt, QSize(400, 300)));
        avatar->setGeometry(kAvatar);
        docked->setGeometry(kDocked);
        docked->hide();
        window.show();
    }

    /// The docked form: the avatar hides and the docked one shows.
    void dock()
    {
        model.setMinimized(true);
        avatar->hide();
        docked->show();
    }

    QWidget window;
    QWidget* avatar = new QWidget(&window);
    QWidget* docked = new QWidget(&window);
    lumiaro::PopupBallModel model;
    lumiaro::BallPointer pointer{
        {.window = window, .avatar = *avatar, .dockedAvatar = *docked, .model = model}, nullptr};
    QSignalSpy grabbed{&pointer, &lumiaro::BallPointer::grabbed};
    QSignalSpy followed{&pointer, &lumiaro::BallPointer::followed};
    QSignalSpy released{&pointer, &lumiaro::BallPointer::released};
};

// A left press on the open avatar grabs it; the window then follows the pointer at the offset
// of the press, and the release tells a drag from a click by how far the pointer went.
TEST_F(BallPointerTest, APressOnTheAvatarDragsTheWindowAndTheReleaseTellsADragFromAClick)
{
    const int far = lumiaro::ballgeometry::kDragDistance * 4;
    const struct {
        QPoint moved;
        bool dragged;
    } cases[] = {{{far, far / 2}, true}, {{1, 0}, false}, {{}, false}};
    for (const auto& [moved, dragged] : cases) {
        SCOPED_TRACE(std::to_string(moved.x()));
        grabbed.clear();
        followed.clear();
        released.clear();
        ASSERT_TRUE(pointer.press(
            mouse(QEvent::MouseButtonPress, kOnAvatar, Qt::LeftButton, Qt::LeftButton)));
        EXPECT_EQ(grabbed.size(), 1);
        EXPECT_TRUE(pointer.held());
        EXPECT_TRUE(
            pointer.move(mouse(QEvent::MouseMove, kOnAvatar, Qt::NoButton, Qt::LeftButton, moved)));
        ASSERT_EQ(followed.size(), 1);
        EXPECT_EQ(followed.at(0).at(0).toPoint(), window.frameGeometry().topLeft() + moved);
        EXPECT_TRUE(pointer.release(
            mouse(QEvent::MouseButtonRelease, kOnAvatar, Qt::LeftButton, Qt::NoButton, moved)));
        ASSERT_EQ(released.size(), 1);
        EXPECT_EQ(released.at(0).at(0).toBool(), dragged);
        EXPECT_FALSE(pointer.held());
    }
}

// What is not a left press on a shown avatar, and what follows it, is left to the window.
TEST_F(BallPointerTest, PressesOffTheAvatarOrNotLeftAreTheWindowsOwn)
{
    EXPECT_FALSE(
        pointer.press(mouse(QEvent::MouseButtonPress, kOffAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_FALSE(pointer.press(
        mouse(QEvent::MouseButtonPress, kOnAvatar, Qt::RightButton, Qt::RightButton)));
    avatar->hide();
    EXPECT_FALSE(
        pointer.press(mouse(QEvent::MouseButtonPress, kOnAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_FALSE(pointer.held());
    EXPECT_FALSE(pointer.move(mouse(QEvent::MouseMove, kOnAvatar, Qt::NoButton, Qt::LeftButton)));
    EXPECT_FALSE(pointer.release(mouse(QEvent::MouseButtonRelease, kOnAvatar, Qt::LeftButton)));
    EXPECT_EQ(grabbed.size() + followed.size() + released.size(), 0);

    QSignalSpy doubled(&pointer, &lumiaro::BallPointer::doubleClicked);
    EXPECT_FALSE(pointer.doubleClick(
        mouse(QEvent::MouseButtonDblClick, kOnAvatar, Qt::RightButton, Qt::RightButton)));
    EXPECT_TRUE(pointer.doubleClick(
        mouse(QEvent::MouseButtonDblClick, kOnAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_EQ(doubled.size(), 1);
}

// A press whose release went to another window (the ball hid while the button was down) ends
// with the next press, wherever it lands, or when the window lets it go: the window never
// follows the pointer from that old press, and nothing is told of it.
TEST_F(BallPointerTest, APressWhoseReleaseNeverCameIsEndedByTheNextPressOrALetGo)
{
    const QPoint far(lumiaro::ballgeometry::kDragDistance * 4, 0);
    ASSERT_TRUE(
        pointer.press(mouse(QEvent::MouseButtonPress, kOnAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_FALSE(
        pointer.press(mouse(QEvent::MouseButtonPress, kOffAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_FALSE(pointer.held());
    EXPECT_FALSE(
        pointer.move(mouse(QEvent::MouseMove, kOffAvatar, Qt::NoButton, Qt::LeftButton, far)));
    EXPECT_FALSE(pointer.release(mouse(QEvent::MouseButtonRelease, kOffAvatar, Qt::LeftButton)));

    ASSERT_TRUE(
        pointer.press(mouse(QEvent::MouseButtonPress, kOnAvatar, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_TRUE(pointer.letGo());
    EXPECT_FALSE(pointer.held());
    EXPECT_FALSE(pointer.letGo());
    EXPECT_FALSE(
        pointer.move(mouse(QEvent::MouseMove, kOnAvatar, Qt::NoButton, Qt::LeftButton, far)));
    EXPECT_FALSE(pointer.release(mouse(QEvent::MouseButtonRelease, kOnAvatar, Qt::LeftButton)));
    EXPECT_EQ(grabbed.size(), 2);
    EXPECT_EQ(followed.size() + released.size(), 0);
}

// The docked avatar keeps its place: a press on it never moves the window, and every move of
// the docked form is used up.
TEST_F(BallPointerTest, TheDockedAvatarIsOnlyEverClicked)
{
    dock();
    const QPoint onDocked = kDocked.center();
    const QPoint far(lumiaro::ballgeometry::kDragDistance * 4, 0);
    EXPECT_TRUE(pointer.move(mouse(QEvent::MouseMove, onDocked, Qt::NoButton)));
    ASSERT_TRUE(
        pointer.press(mouse(QEvent::MouseButtonPress, onDocked, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_EQ(grabbed.size(), 0);
    EXPECT_TRUE(pointer.held());
    EXPECT_TRUE(
        pointer.move(mouse(QEvent::MouseMove, onDocked, Qt::NoButton, Qt::LeftButton, far)));
    EXPECT_EQ(followed.size(), 0);
    EXPECT_TRUE(pointer.release(mouse(QEvent::MouseButtonRelease, onDocked, Qt::LeftButton)));
    ASSERT_EQ(released.size(), 1);
    EXPECT_FALSE(released.at(0).at(0).toBool()) << "released where it was pressed: a click";
}

// The wheel zooms only the avatar shown in the open form, under the pointer.
TEST_F(BallPointerTest, TheWheelZoomsOnlyTheShownAvatarOfTheOpenForm)
{
    const struct {
        QPoint at;
        int delta;
        bool contentShown;
        int turn;
    } cases[] = {
        {kOnAvatar, kNotch, true, kNotch}, {kOnAvatar, -kNotch, true, -kNotch},
        {kOnAvatar, 0, true, 0},           {kOffAvatar, kNotch, true, 0},
        {kOnAvatar, kNotch, false, 0},
    };
    for (const auto& [at, delta, contentShown, turn] : cases)
        EXPECT_EQ(pointer.zoomTurn(wheel(at, delta), contentShown), turn) << delta;
    dock();
    avatar->show();
    EXPECT_EQ(pointer.zoomTurn(wheel(kOnAvatar, kNotch), true), 0) << "docked";
}

}
