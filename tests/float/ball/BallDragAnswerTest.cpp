#include "float/ball/BallDragAnswer.h"
#include "core/config/UserConfig.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallHoverWatch.h"
#include "float/ball/BallPointer.h"
#include "float/ball/BallWindowPlace.h"
#include "float/ball/PopupBallModel.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

namespace {

using lumiaro::BallWindowPlace;

const QString kAgent = QStringLiteral("agent-7");
const QPoint kKeptBy{-30, 12};

// The window is shown only where its place does not matter, so that no window manager moves it
// where it does: its frame is its geometry.
class DragAnswer : public testing::Test {
protected:
    DragAnswer()
    {
        // A user of each case's own, so that what one case stores never meets the next.
        UserConfig::setUserId(
            QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        window.setGeometry(300, 200, 400, 400);
        hover.setRunning(true);
    }
    ~DragAnswer() override { UserConfig::setUserId({}); }

    QWidget window;
    lumiaro::PopupBallModel model;
    lumiaro::BallHoverWatch hover;
    lumiaro::BallDesktopPresence* presence = new lumiaro::BallDesktopPresence(window);
    BallWindowPlace place{window};
    std::vector<std::string> told;
    lumiaro::BallDragAnswer answer{
        {.window = window, .model = model, .hover = hover, .presence = *presence, .place = place},
        {.keepingVisible = [](QPoint proposed) { return proposed + kKeptBy; },
         .followScreen = [this] { told.push_back("side"); },
         .agentId = [] { return kAgent; },
         .clicked = [this] { told.push_back("click"); },
         .moved =
             [this] {
                 // The place is stored before the move is told.
                 told.push_back(BallWindowPlace::stored(kAgent) ? "moved, stored" : "moved");
             }}};
};

TEST_F(DragAnswer, AHoldClosesTheCursorAndPausesTheLookUntilTheRelease)
{
    answer.grab();
    EXPECT_EQ(window.cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_FALSE(hover.running());
    answer.release(false);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(hover.running()) << "a hidden window is not looked at";

    window.show();
    answer.grab();
    answer.release(false);
    EXPECT_TRUE(hover.running()) << "a shown one is looked at again";
}

TEST_F(DragAnswer, TheWindowFollowsThePointerOnlyAsFarAsKeepsTheCharacterShown)
{
    answer.grab();
    answer.follow(QPoint(50, 60));
    EXPECT_EQ(window.pos(), QPoint(50, 60) + kKeptBy);
}

TEST_F(DragAnswer, ADragOfTheOpenBallIsStoredForTheCharacterAndAnyOtherReleaseIsAClickOrNothing)
{
    const struct {
        bool docked;
        bool dragged;
        std::vector<std::string> told;
        bool stored;
    } cases[] = {
        {false, false, {"side", "click"}, false},
        {true, false, {"click"}, false},
        {true, true, {}, false},
        {false, true, {"side", "moved, stored"}, true},
    };
    for (const auto& [docked, dragged, expected, stored] : cases) {
        SCOPED_TRACE(testing::Message()
                     << (docked ? "docked" : "open") << (dragged ? ", dragged" : ", clicked"));
        told.clear();
        model.setMinimized(docked);
        answer.grab();
        answer.release(dragged);
        EXPECT_EQ(told, expected);
        EXPECT_EQ(BallWindowPlace::stored(kAgent).has_value(), stored);
    }
    EXPECT_EQ(BallWindowPlace::stored(kAgent), QPoint(300, 200));
}

// Once it answers a pointer, that pointer's grab, drag and release hold, move and let go of the
// window, and a release without a drag is the click.
TEST_F(DragAnswer, AnAnsweredPointersGrabDragAndReleaseMoveTheWindowAndClick)
{
    QWidget avatar(&window);
    QWidget docked(&window);
    lumiaro::BallPointer pointer(
        {.window = window, .avatar = avatar, .dockedAvatar = docked, .model = model}, nullptr);
    answer.answer(pointer);
    emit pointer.grabbed();
    EXPECT_EQ(window.cursor().shape(), Qt::ClosedHandCursor);
    emit pointer.followed(QPoint(40, 30));
    EXPECT_EQ(window.pos(), QPoint(40, 30) + kKeptBy);
    emit pointer.released(false);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(told, (std::vector<std::string>{"side", "click"}));
}

}
