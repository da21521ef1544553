/*
 * Checks where the ball's window goes on a real screen, in its open and its docked form. Open,
 * followScreen() picks the panel's side and then moves the window so that the character stays
 * visible; docked, it leaves both alone, and showDocked() and pinDocked() take over to show the
 * small avatar and bring it to its fixed place. The model's minimized flag decides between the
 * two. Window moves may take effect late, so the cases wait for the position before they go on.
 */
#include "float/ball/BallFormPlace.h"
#include "float/ball/AvatarPanelView.h"
#include "float/ball/BallDockedAvatar.h"
#include "float/ball/BallGeometry.h"
#include "float/ball/BallLayout.h"
#include "float/ball/BallShownPicture.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {

using lumiaro::BallLayout;
using lumiaro::PanelSide;

constexpr int kWaitMs = 3000;
constexpr int kPanelWidth = 340;

class FormPlace : public testing::Test {
protected:
    FormPlace()
    {
        // Frameless, as the ball is: a frame the window manager adds later would move it.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        // The character takes columns 0 to 299 of the 700 wide window. The tests move only
        // `content`, which stands for the character's visible picture, to bring it near the
        // screen's edge.
        window.resize(700, 600);
        avatar->setGeometry(0, 0, 300, 600);
        content->setGeometry(0, 0, 300, 600);
        panel->setGeometry(310, 0, kPanelWidth, 168);
    }

    // The screen without the task bar or similar reserved strips, so expected places are derived
    // from it and not from fixed numbers.
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    /// Moves the shown window to `topLeft` and waits until it is there.
    bool moveTo(QPoint topLeft)
    {
        window.move(topLeft);
        // Compares where the window's inside really is on the screen. The request may be carried
        // out later, and a false result lets the caller stop before it measures from a wrong
        // start.
        return QTest::qWaitFor([&] { return window.mapToGlobal(QPoint()) == topLeft; }, kWaitMs);
    }

    QWidget window;
    lumiaro::AvatarPanelView* avatar = new lumiaro::AvatarPanelView(&window);
    QWidget* content = new QWidget(&window);
    QWidget* panel = new QWidget(&window);
    lumiaro::PopupBallViewModel viewModel;
    // Refers into the view model and not to a copy, so setMinimized() in a test is seen by the
    // form, which gets the same view model.
    lumiaro::PopupBallModel& model = *viewModel.model();
    lumiaro::BallDockedAvatar* docked = new lumiaro::BallDockedAvatar(window);
    lumiaro::BallShownPicture picture{*avatar, *docked};
    lumiaro::BallWindowPlace place{window};
    int dockedMoves = 0;
    // The last member, since it holds references to those above and must be destroyed before them.
    // The callback captures the fixture and calls back into the form, which is fine because it
    // runs only after construction.
    lumiaro::BallFormPlace form{{.window = window,
                                 .viewModel = viewModel,
                                 .panel = *panel,
                                 .avatar = *avatar,
                                 .docked = *docked,
                                 .picture = picture,
                                 .place = place},
                                {.scale = [] { return 1.0; },
                                 .content = [this]() -> const QWidget* { return content; },
                                 .dockedMoved =
                                     [this] {
                                         ++dockedMoves;
                                         // A move that moves again must not move twice.
                                         form.pinDocked();
                                     }}};
};

TEST_F(FormPlace, OpenThePanelTakesTheSideWithRoomAndTheCharacterStaysOnItsScreen)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = available();
    // right() is the last column that belongs to the screen, hence the 1. On a screen with columns
    // 0 to 1919 the window starts at 1220 and ends exactly at 1919.
    const QPoint topLeft(screen.right() - window.width() + 1, screen.top() + 10);
    ASSERT_TRUE(moveTo(topLeft));
    const int roomForPanel = 300 + BallLayout::kGap + kPanelWidth;
    // With the window flush to the right edge, room inside the window is room on the screen: 700
    // less 300, 340 and the gap. One more pixel would push the panel's last column off the screen.
    const int lastWithRoom = window.width() - roomForPanel;
    // The order matters: the third case must bring the side back from left to right. In the last,
    // the content starts at 550 and ends 150 pixels past the edge, so the window goes back by 150.
    const struct {
        const char* where;
        int contentX;
        PanelSide side;
        int windowMovesBy;
    } cases[] = {
        {"room on the right", lastWithRoom, PanelSide::Right, 0},
        {"a pixel short of room", lastWithRoom + 1, PanelSide::Left, 0},
        {"room again", 0, PanelSide::Right, 0},
        {"half of the character off the screen", window.width() - 150, PanelSide::Left, -150},
    };
    for (const auto& [where, contentX, side, windowMovesBy] : cases) {
        // Each case starts from the same place, because followScreen() may have moved the window
        // in the one before.
        ASSERT_TRUE(moveTo(topLeft)) << where;
        content->move(contentX, 0);
        form.followScreen();
        EXPECT_EQ(viewModel.panelSide(), side) << where;
        EXPECT_EQ(window.pos(), topLeft + QPoint(windowMovesBy, 0)) << where;
    }
    content->move(0, 0);
    // The content is at the window's corner again, so the window and the character share one
    // limit, and a proposal 100 pixels too far left is held at the screen's corner.
    EXPECT_EQ(form.keepingVisible(QPoint(screen.left() - 100, screen.top())), screen.topLeft());
}

// A side change whose handling fails is logged, and the character is still kept on its screen.
TEST_F(FormPlace, ASideChangeThatFailsStillLeavesTheCharacterOnItsScreen)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = available();
    const QPoint topLeft(screen.right() - window.width() + 1, screen.top() + 10);
    ASSERT_TRUE(moveTo(topLeft));
    // The handler throws from inside the signal, in the middle of followScreen().
    QObject::connect(&viewModel, &lumiaro::PopupBallViewModel::panelSideChanged, &viewModel,
                     [] { throw std::runtime_error("no panel"); });
    const testing_support::LogCapture log;
    // This place calls for both a new side and a move by 150, so the failing step and the step
    // after it are both exercised.
    content->move(window.width() - 150, 0);
    form.followScreen();
    // One entry under the first name and none under the second: the failure is reported once, and
    // the window position below shows that the rest of the work went on.
    EXPECT_EQ(log.count("updatePanelSide threw"), 1);
    EXPECT_EQ(log.count("refreshPanelSide threw"), 0);
    EXPECT_EQ(window.pos(), topLeft - QPoint(150, 0));
}

TEST_F(FormPlace, DockedTheWindowMovesOnceUntilItsAvatarIsAtItsPlace)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(moveTo(available().topLeft() + QPoint(200, 100)));
    // Both calls come before docking on purpose: while the ball is open they must change nothing.
    form.showDocked();
    form.pinDocked();
    EXPECT_FALSE(docked->label()->isVisible()) << "open, the docked avatar does not show";
    EXPECT_EQ(dockedMoves, 0) << "open, the window stays where it is";

    model.setMinimized(true);
    form.showDocked();
    EXPECT_TRUE(docked->label()->isVisible());
    EXPECT_EQ(docked->label()->geometry(),
              BallLayout(1.0).miniAvatar(avatar->geometry(), viewModel.panelSide()));
    // The callback calls pinDocked() again while this call is still running. A count of 1 shows
    // that the nested call makes no second move, which could otherwise repeat without end.
    form.pinDocked();
    EXPECT_EQ(dockedMoves, 1);
    const QPoint target = lumiaro::ballgeometry::miniAvatarTarget(
        available(), BallLayout::kMiniLeft, BallLayout::kMiniRaise);
    // Waits for the avatar's place on the screen, not the window's, as it is the avatar that has
    // to reach the target.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return docked->label()->mapToGlobal(QPoint()) == target; }, kWaitMs));
    form.pinDocked();
    EXPECT_EQ(dockedMoves, 1) << "at its place, the avatar does not move again";
}

TEST_F(FormPlace, DockedThePanelSideIsNotFollowed)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect screen = available();
    const QPoint nearRight(screen.right() - window.width() + 1, screen.top() + 10);
    ASSERT_TRUE(moveTo(nearRight));
    // The same place that makes an open ball switch to the left and move by 150, so an unchanged
    // side and position can only come from being docked.
    content->move(window.width() - 150, 0);
    model.setMinimized(true);
    form.followScreen();
    EXPECT_EQ(viewModel.panelSide(), PanelSide::Right);
    EXPECT_EQ(window.pos(), nearRight);
}

}
