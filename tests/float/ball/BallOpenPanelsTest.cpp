/*
 * Checks when the control panel and the avatar show, using real widgets, the real pointer position
 * and real window activation. The fixture's links read plain flags and count calls, so a test sets
 * a state, moves the pointer, calls the panels and then reads the widgets or the model.
 * followPointer() applies the state of the moment to the model's buttonPanelVisible(), whereas
 * showPanel() and showAvatar() act on the widgets. The window must be exposed and at its known
 * place before a pointer position means anything.
 */
#include "float/ball/BallOpenPanels.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallPointer.h"
#include "float/ball/BallSpeakEffect.h"
#include "float/ball/BallSpeaking.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/PopupBallViewModel.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <functional>

namespace {

using lumiaro::SpeakingState;

constexpr int kWaitMs = 3000;
constexpr int kMargin = 25;
// Leaves room on the left for the farthest offset used, -200, which lands at global x 0. A
// position off the screen could not be reached, and pointAt() would wait in vain.
constexpr QPoint kWindowAt{200, 150};

class OpenPanels : public testing::Test {
protected:
    OpenPanels()
    {
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
        window.setGeometry(QRect(kWindowAt, QSize(700, 400)));
        avatar->setGeometry(0, 0, 300, 400);
        panel->setGeometry(310, 0, 340, 168);
        // A child hidden explicitly stays hidden when its parent is shown, so each test starts
        // without the panel even after show().
        panel->hide();
    }

    /// Shows the window where it was put: a window manager may place it elsewhere first.
    void show()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.move(kWindowAt);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window.mapToGlobal(QPoint()) == kWindowAt; }, kWaitMs));
    }

    /// Puts the pointer `off` the character's top-left corner.
    static void pointAt(QPoint off)
    {
        const QPoint at = kWindowAt + off;
        QCursor::setPos(at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QCursor::pos() == at; }, kWaitMs));
    }

    /// A left press on the avatar, as the user begins to drag the ball.
    void pressOnAvatar()
    {
        // The avatar is a direct child of the window, so the centre of its geometry is already in
        // window coordinates, as the event's local position has to be.
        const QPointF at(avatar->geometry().center());
        QMouseEvent press(QEvent::MouseButtonPress, at, window.mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        pointer.press(press);
    }

    // Members are built in this order and destroyed in reverse: the window comes first, so the
    // child widgets it owns outlive the pointer and the panels that hold references to them.
    QWidget window;
    QWidget* avatar = new QWidget(&window);
    lumiaro::ExpandedControlPanelView* panel = new lumiaro::ExpandedControlPanelView(&window);
    QWidget* docked = new QWidget(&window);
    lumiaro::PopupBallViewModel viewModel;
    lumiaro::PopupBallModel& model = *viewModel.model();
    lumiaro::BallPointer pointer{
        {.window = window, .avatar = *avatar, .dockedAvatar = *docked, .model = model}, nullptr};
    lumiaro::BallSpeakEffect effect;
    lumiaro::BallSpeaking speaking;
    lumiaro::BallDesktopPresence* presence = new lumiaro::BallDesktopPresence(window);
    bool zooming = false;
    bool popupHovered = false;
    int regionsSet = 0;
    int avatarShown = 0;
    // The scale is fixed at 1.0, so the margin handed to popupHovered is expected unscaled. The
    // other links read the fixture's fields when called, so a changed flag counts from the next
    // call on.
    lumiaro::BallOpenPanels panels{{.window = window,
                                    .viewModel = viewModel,
                                    .panel = *panel,
                                    .avatar = *avatar,
                                    .pointer = pointer,
                                    .effect = effect,
                                    .speaking = speaking,
                                    .presence = *presence},
                                   {.scale = [] { return 1.0; },
                                    .content = [this]() -> const QWidget* { return avatar; },
                                    .modelShown = [] { return false; },
                                    .zooming = [this] { return zooming; },
                                    .popupHovered =
                                        [this](QPoint, int margin) {
                                            EXPECT_EQ(margin, kMargin);
                                            return popupHovered;
                                        },
                                    .updateInputRegion = [this] { ++regionsSet; },
                                    .avatarShown = [this] { ++avatarShown; }}};
};

TEST_F(OpenPanels, ThePanelNeverShowsDockedAndTakesTheKeyboardFocusAwayWithIt)
{
    show();
    // A failed ASSERT inside show() returns only from show(), so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    panels.showPanel(true);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(regionsSet, 1);

    // hasFocus() is true only in the active window. Without activation and the wait for focus, the
    // check after hiding would pass even if the focus had never been in the input.
    window.activateWindow();
    panel->chatInput()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->chatInput()->hasFocus(); }, kWaitMs));
    panels.showPanel(false);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->chatInput()->hasFocus());

    model.setMinimized(true);
    panels.showPanel(true);
    EXPECT_FALSE(panel->isVisible());
    // The three showPanel() calls each set the input region once, including the last one, which
    // was refused because the ball is docked.
    EXPECT_EQ(regionsSet, 3);
}

TEST_F(OpenPanels, TheAvatarShownAgainIsRaisedAndFollowsThePetStyle)
{
    show();
    if (HasFatalFailure())
        return;
    panels.showAvatar(false);
    EXPECT_FALSE(avatar->isVisible());
    EXPECT_EQ(avatarShown, 0);
    panels.showAvatar(true);
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_EQ(avatarShown, 1);
    // raise() moves a widget to the end of its parent's children. The avatar was created first, so
    // it can be last only if it was raised.
    EXPECT_EQ(window.children().last(), avatar) << "raised over the rest";
    EXPECT_EQ(regionsSet, 2);
}

TEST_F(OpenPanels, ThePointerIsNearWithinTheMarginOfTheCharacterThePanelOrAMenuPopup)
{
    show();
    if (HasFatalFailure())
        return;
    panel->show();
    // The margin's edge is included: 25 left of the character is near, 26 is not. Points at x 400
    // lie 100 past the avatar's right edge, so only the panel or a popup can make them near; y 203
    // is 10 beyond the panel's height plus the margin, 168 + 25 = 193.
    const struct {
        const char* where;
        QPoint off;
        bool popup;
        bool nearBy;
    } cases[] = {
        {"on the character", {150, 200}, false, true},
        {"in the margin left of it", {-kMargin, 200}, false, true},
        {"beyond the margin", {-kMargin - 1, 200}, false, false},
        {"on the panel", {400, 50}, false, true},
        {"below the panel", {400, 168 + kMargin + 10}, false, false},
        {"at a menu popup", {400, 168 + kMargin + 10}, true, true},
    };
    for (const auto& [where, off, popup, nearBy] : cases) {
        popupHovered = popup;
        pointAt(off);
        EXPECT_EQ(panels.pointerNear(), nearBy) << where;
    }
}

TEST_F(OpenPanels, ThePanelComesWithThePointerAndStaysAwayFromItOnlyWhileSomethingHoldsIt)
{
    show();
    if (HasFatalFailure())
        return;
    QWidget game;
    // Starts 50 below the ball's window, which is 400 high, so the two never overlap and the game
    // can take the activation without covering the avatar.
    game.setGeometry(QRect(kWindowAt + QPoint(0, 450), QSize(200, 100)));
    game.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&game));
    const auto typeIn = [this] {
        presence->wantFocus(true);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window, kWaitMs));
    };
    const struct {
        const char* hold;
        std::function<void()> begin;
        bool stays;
    } cases[] = {
        {"nothing", [] {}, false},
        {"the user speaks", [this] { speaking.set(SpeakingState::UserSpeaking); }, true},
        {"the character speaks", [this] { speaking.set(SpeakingState::BotSpeaking); }, true},
        {"a shown line", [this] { effect.showText(2); }, true},
        {"the user types", typeIn, true},
        {"the user typed, then went back to the game",
         [&] {
             // The focus is still wanted here, as wantFocus(false) comes only later in the loop;
             // the ball's window no longer being active is what ends the hold.
             typeIn();
             game.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&game, kWaitMs));
         },
         false},
        {"a press on the avatar", [this] { pressOnAvatar(); }, true},
    };
    // Each round opens the panel with the pointer on the avatar, starts the hold, then takes the
    // pointer 200 left of the window, far beyond the margin. The hold has to begin before the
    // pointer leaves, or followPointer() would have nothing to keep open.
    for (const auto& [hold, begin, stays] : cases) {
        pointAt({150, 200});
        panels.followPointer();
        EXPECT_TRUE(model.buttonPanelVisible()) << hold;
        begin();
        pointAt({-200, 200});
        panels.followPointer();
        EXPECT_EQ(model.buttonPanelVisible(), stays) << hold;

        // Ends every kind of hold, whichever one this round began. With the pointer still away the
        // panel must then go, which shows that the hold alone kept it and leaves the next round a
        // closed panel.
        speaking.set(SpeakingState::Idle);
        effect.clearText();
        presence->wantFocus(false);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        pointer.release(release);
        panels.followPointer();
        EXPECT_FALSE(model.buttonPanelVisible()) << hold << ": let go, the panel goes";
    }
}

TEST_F(OpenPanels, ThePanelGoesWhileTheAvatarIsZoomedAndDockedEvenWithThePointerOnIt)
{
    show();
    if (HasFatalFailure())
        return;
    pointAt({150, 200});
    panels.followPointer();
    // The pointer stays on the avatar to the end of the test, so the panel has to be seen open
    // before each change; otherwise its absence afterwards would prove nothing.
    ASSERT_TRUE(model.buttonPanelVisible());
    zooming = true;
    panels.followPointer();
    EXPECT_FALSE(model.buttonPanelVisible());
    zooming = false;
    panels.followPointer();
    ASSERT_TRUE(model.buttonPanelVisible());
    model.setMinimized(true);
    panels.followPointer();
    EXPECT_FALSE(model.buttonPanelVisible());
}

}
