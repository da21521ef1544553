/*
 * Drives a floating mini menu bar, its popups and its view model, and checks the signals,
 * geometry, icons and screen pixels that result. Input reaches the bar through calls on the view
 * model, signals emitted directly on the play status object, and mouse events; signal spies record
 * what comes back. Clicks and drags are mostly synthesized and handed straight to a widget, while
 * hovering moves the desktop's cursor, so those tests need a session with a window manager.
 * Fixture tests get fresh objects and their own user id, and have to show the bar before they use
 * its screen position.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "chat/mainpage/play/GamePlayAreaView.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "float/FullScreenGame.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/MiniMenuPopups.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "platform/desktop/DesktopLayer.h"
#include "support/LogCapture.h"
#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

using lumiaro::CallState;
using lumiaro::DialogMode;

// Upper limit for polled waits. They return as soon as their condition holds, so a larger value
// lengthens only the runs in which the condition is late or fails.
constexpr int kWaitMs = 2000;
// Spent in full, since it waits for something that must not happen and so has no condition to
// poll.
constexpr int kSettleMs = 300;

// Uses the running test's name as the user id, so two tests of the fixture do not share one. The
// test info is null outside a running test, so call this from a test body or its SetUp.
QString currentTestUser()
{
    return QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
}

/// The screen as the user sees it; kept as `name`.png where the screenshots are collected.
QImage saveScreen(const QString& name)
{
    // Window id 0 grabs the whole screen. The tests look pixels up by global coordinates, which
    // match the image as long as the screen starts at (0, 0) and has a device pixel ratio of 1.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // With the variable unset or empty nothing is written, and the image is still returned for the
    // pixel checks.
    const QString folder = qEnvironmentVariable("LUMIARO_TOUR_OUT");
    if (!folder.isEmpty())
        screen.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return screen;
}

// Holds one standalone bar with the objects it works on. The bar starts hidden; tests that need it
// on screen call showStandalone() themselves.
class MenuBar : public testing::Test {
protected:
    // GoogleTest builds the fixture first, so the bar already exists when the user and agent are
    // set here. They are in place before a test body shows or moves it.
    void SetUp() override
    {
        UserConfig::setUserId(currentTestUser());
        UserConfig::setCurrentAgentId(QStringLiteral("agent-7"));
    }
    // Runs before the members are destroyed, so the bar is still there when the user id is
    // cleared.
    void TearDown() override { UserConfig::setUserId({}); }

    /// Shows the standalone bar somewhere in the middle of the screen and waits for it.
    void showStandalone()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint wanted = area.center() - QPoint(100, 0);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        // The window manager places a new window on its own; the bar is moved once it is mapped.
        bar.move(wanted);
        // Waits for the frame and the client area to reach the same point. That leaves no frame
        // offset between them, so positions computed from either one agree. The wait also runs the
        // event loop, which brings in the window manager's answer to the move.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return bar.frameGeometry().topLeft() == wanted
                       && bar.mapToGlobal(QPoint()) == wanted;
            },
            kWaitMs));
    }

    // In the bar's own coordinates and computed afresh at each call, so it follows the scale. At
    // scale 1 the icon covers x 10 to 39 and y 6 to 35, which gives (24, 20).
    QPoint callCentre() const { return bar.callIconRect().center(); }

    // The bar is built from the four objects above it, so it must stay declared last: members are
    // built in this order and destroyed in reverse, and the bar goes before what it was given.
    FloatMiniMenuViewModel view_model;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    lumiaro::CallModeVolumeService callVolume;
    PopupMiniMenuBar bar{&view_model, play, games, callVolume, nullptr};
};

TEST(MiniMenuViewModel, NotifiesOnlyOnChangeAndKeepsTheEverFlags)
{
    FloatMiniMenuViewModel vm;
    QSignalSpy calls(&vm, &FloatMiniMenuViewModel::callStateChanged);
    QSignalSpy changer(&vm, &FloatMiniMenuViewModel::voiceChangerActiveChanged);
    // The second call repeats the state the first one set, so it must not notify again.
    vm.onCallStateChanged(CallState::Active);
    vm.onCallStateChanged(CallState::Active);
    EXPECT_EQ(calls.count(), 1);

    EXPECT_FALSE(vm.voiceChangerEverActive());
    // On and off again are two real changes, hence two signals. The current flag falls back to
    // false while the "ever" flag stays set.
    vm.onVoiceChangerActiveChanged(true);
    vm.onVoiceChangerActiveChanged(false);
    EXPECT_EQ(changer.count(), 2);
    EXPECT_FALSE(vm.voiceChangerActive());
    EXPECT_TRUE(vm.voiceChangerEverActive());
    // The flag of the other feature is untouched, so the two are recorded separately.
    EXPECT_FALSE(vm.mouthSubstituteEverEnabled());
}

TEST_F(MenuBar, SizesFollowTheScaleAndANonPositiveScaleIsOne)
{
    struct Case {
        double scale;
        QSize size;
        int more_x;
    };
    // At scale 1.5 the 90 x 42 bar becomes 135 x 63, the more icon moves from x 50 to 75, and the
    // call icon becomes (15, 9) with a side of 45. The zero scale comes last, right after 1.5, so
    // getting 90 x 42 shows that it falls back to 1 and does not keep the previous scale.
    for (const Case& c : {Case{1.0, {90, 42}, 50}, Case{2.0, {180, 84}, 100},
                          Case{1.5, {135, 63}, 75}, Case{0.0, {90, 42}, 50}}) {
        bar.setFloatScale(c.scale);
        EXPECT_EQ(bar.combinedSize(), c.size) << c.scale;
        EXPECT_EQ(bar.size(), c.size) << c.scale;
        EXPECT_EQ(bar.moreIconRect().x(), c.more_x) << c.scale;
        EXPECT_EQ(bar.callIconRect(),
                  QRect(int(10 * (c.scale > 0 ? c.scale : 1)), int(6 * (c.scale > 0 ? c.scale : 1)),
                        int(30 * (c.scale > 0 ? c.scale : 1)),
                        int(30 * (c.scale > 0 ? c.scale : 1))))
            << c.scale;
    }
}

TEST_F(MenuBar, HoverVariantOfAnIconPath)
{
    // A path that already names the hover variant is left alone, so applying the function twice
    // does no harm. The extension is matched without regard to case and comes out in lower case; a
    // path that is not a PNG is returned as it is.
    const std::pair<const char*, const char*> cases[] = {
        {":/a/call_off.png", ":/a/call_off_hover.png"},
        {":/a/call_off_hover.png", ":/a/call_off_hover.png"},
        {":/a/CALL.PNG", ":/a/CALL_hover.png"},
        {":/a/icon.svg", ":/a/icon.svg"},
    };
    for (const auto& [path, hover] : cases)
        EXPECT_EQ(PopupMiniMenuBar::hoverPath(QString::fromLatin1(path)), QLatin1String(hover));
}

TEST_F(MenuBar, PressToTalkHoldsTheCallAndAHideReleasesIt)
{
    view_model.onDialogModeSelected(DialogMode::kKeypressTalk);
    showStandalone();
    QSignalSpy pressed(&view_model, &FloatMiniMenuViewModel::pressTalkPressed);
    QSignalSpy released(&view_model, &FloatMiniMenuViewModel::pressTalkReleased);
    QSignalSpy toggled(&view_model, &FloatMiniMenuViewModel::toggleVoiceCall);

    // QTest hands the event to the widget and leaves the desktop's cursor where it is. The
    // position is relative to the bar.
    QTest::mousePress(&bar, Qt::LeftButton, {}, callCentre());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(view_model.callState(), CallState::Active);
    EXPECT_EQ(bar.callIconPath(),
              QStringLiteral(":/Lumiaro/resources/float_mini_menu_keypress_call_on.png"));
    // A path can be right while its resource fails to load, so the pixmap itself is checked too.
    ASSERT_FALSE(bar.callIcon()->pixmap().isNull());

    // Taken away before the release: the talk ends all the same, once.
    bar.hide();
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(view_model.callState(), CallState::Idle);
    // The late release finds no talk to end: it neither repeats the release signal nor counts as a
    // click that toggles the call.
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, callCentre());
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(toggled.count(), 0);
}

// A talk's end that fails as the bar goes fails only the hide, which says so.
TEST_F(MenuBar, AHideWhoseTalksEndThrowsLogsItAndGoesNoFurther)
{
    view_model.onDialogModeSelected(DialogMode::kKeypressTalk);
    showStandalone();
    // The slot runs inside the emit, so its exception travels up through the code that ends the
    // talk during the hide. With the bar as context object, the connection ends when the bar is
    // destroyed.
    QObject::connect(&view_model, &FloatMiniMenuViewModel::pressTalkReleased, &bar,
                     [] { throw std::runtime_error("talk gone"); });
    // A talk has to be held, or the hide would have nothing to end and the throwing slot would not
    // run.
    QTest::mousePress(&bar, Qt::LeftButton, {}, callCentre());
    testing_support::LogCapture log;
    EXPECT_NO_THROW(bar.hide());
    // The expected text is the handler's name followed by the Chinese word for "exception".
    EXPECT_EQ(log.count("hideEvent: 异常"), 1);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(MenuBar, APressBesideTheCallIconIsAClickNotATalk)
{
    view_model.onDialogModeSelected(DialogMode::kKeypressTalk);
    showStandalone();
    QSignalSpy pressed(&view_model, &FloatMiniMenuViewModel::pressTalkPressed);
    QSignalSpy toggled(&view_model, &FloatMiniMenuViewModel::toggleVoiceCall);
    // At scale 1 this is (7, 20): three pixels left of the icon, yet still inside the bar. Even in
    // press-to-talk mode such a press toggles the call, because a talk starts only on the icon.
    const QPoint beside(bar.callIconRect().left() - 3, callCentre().y());
    QTest::mouseClick(&bar, Qt::LeftButton, {}, beside);
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(toggled.count(), 1);

    // The more icon opens its list by hovering only; a click does nothing.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.moreIconRect().center());
    EXPECT_EQ(toggled.count(), 1);
}

// Qt hands the second press of a double click over as a double-click event; its release is the
// same click again. A talk is a press held, so each press of a double click still talks.
TEST_F(MenuBar, ADoubleClickOnTheCallIconSwitchesTheCallOnceButTalksTwice)
{
    showStandalone();
    QSignalSpy toggled(&view_model, &FloatMiniMenuViewModel::toggleVoiceCall);
    QSignalSpy pressed(&view_model, &FloatMiniMenuViewModel::pressTalkPressed);
    QSignalSpy released(&view_model, &FloatMiniMenuViewModel::pressTalkReleased);
    // Sends press, release, double-click event, release. The third is built by hand with the left
    // button both as its cause and as held, as in an ordinary press.
    const auto doubleClick = [&] {
        QTest::mouseClick(&bar, Qt::LeftButton, {}, callCentre());
        QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(callCentre()),
                           QPointF(bar.mapToGlobal(callCentre())), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &second);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, callCentre());
    };

    doubleClick();
    // The first release toggles the call and the release after the double-click event does not; a
    // second toggle would switch the call straight off again.
    EXPECT_EQ(toggled.count(), 1) << "the call started stays on";
    QTest::mouseClick(&bar, Qt::LeftButton, {}, callCentre());
    EXPECT_EQ(toggled.count(), 2) << "a later click switches it again";

    // The same sequence in the other mode: each of the two presses starts a talk and each release
    // ends one, while the toggle count stays at 2 from the clicks above.
    view_model.onDialogModeSelected(DialogMode::kKeypressTalk);
    doubleClick();
    EXPECT_EQ(pressed.count(), 2);
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(view_model.callState(), CallState::Idle);
    EXPECT_EQ(toggled.count(), 2);
}

TEST_F(MenuBar, DraggingStoresTheSpotAndStopsBelowTheTopClearance)
{
    showStandalone();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint start = bar.frameGeometry().topLeft();
    // Five pixels in from the right edge, clear of the call icon, so the press takes hold of the
    // bar.
    const QPoint grip(bar.width() - 5, 20);
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    // A move has no causing button, so the held left button is what marks it as a drag. The bar's
    // new corner is the global position minus the grip: start + grip + (-40, 25) - grip = start +
    // (-40, 25).
    QMouseEvent move(QEvent::MouseMove, QPointF(grip), QPointF(start + grip + QPoint(-40, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, grip);
    EXPECT_EQ(bar.pos(), start + QPoint(-40, 25));
    // The spot is stored per agent, under the id set in SetUp, as "x|y" with the values of the
    // bar's new corner.
    const QString key = UserConfig::scopedKey(QStringLiteral("FloatMiniMenuPos/agent-7"));
    EXPECT_EQ(QvstConfig::instance().userStore().getString(key),
              QStringLiteral("%1|%2").arg(start.x() - 40).arg(start.y() + 25));

    // Up to the top of the screen: it stops 102 px below the available area's top.
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    // With the pointer at the area's top and the grip 20 px down the bar, an unlimited drag would
    // put the bar at top - 20. The limit raises that to top + 102.
    QMouseEvent up(QEvent::MouseMove, QPointF(grip), QPointF(QPoint(area.center().x(), area.top())),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &up);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, grip);
    EXPECT_EQ(bar.y(), area.top() + 102);
}

// A drag cut short by the bar hiding under the pointer gets no release: once the bar is back, a
// talk held on the call icon does not move it.
TEST_F(MenuBar, ADragCutShortByHidingDoesNotMoveTheBarDuringALaterTalk)
{
    view_model.onDialogModeSelected(DialogMode::kKeypressTalk);
    showStandalone();
    const QPoint grip(bar.width() - 5, 20);
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    // Hidden with the button still down, so the drag never sees its release.
    bar.hide();
    showStandalone();
    const QPoint start = bar.frameGeometry().topLeft();
    QTest::mousePress(&bar, Qt::LeftButton, {}, callCentre());
    // Makes sure a talk is held; otherwise the unmoved bar below would prove nothing about talks.
    ASSERT_EQ(view_model.callState(), CallState::Active);
    // The same kind of move as in a real drag, with the left button held. If the bar still
    // remembered the old grip, it would follow.
    QMouseEvent move(QEvent::MouseMove, QPointF(callCentre()),
                     QPointF(start + callCentre() + QPoint(-40, 25)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, callCentre());
    EXPECT_EQ(bar.frameGeometry().topLeft(), start);
    EXPECT_EQ(view_model.callState(), CallState::Idle);

    // Nor does a right button moved over it, which brings no left press to end the old drag.
    QTest::mousePress(&bar, Qt::LeftButton, {}, grip);
    bar.hide();
    showStandalone();
    const QPoint back = bar.frameGeometry().topLeft();
    QTest::mousePress(&bar, Qt::RightButton, {}, grip);
    QMouseEvent right(QEvent::MouseMove, QPointF(grip), QPointF(back + grip + QPoint(-40, 25)),
                      Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &right);
    QTest::mouseRelease(&bar, Qt::RightButton, {}, grip);
    EXPECT_EQ(bar.frameGeometry().topLeft(), back);
}

// With a parent widget the bar is part of the host's layout, so a drag must leave its position
// alone.
TEST(MenuBarEmbedded, DoesNotMoveButStillClicks)
{
    lumiaro::game::GameListManager games;
    QWidget host;
    host.resize(300, 100);
    FloatMiniMenuViewModel vm;
    const lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    auto* bar = new PopupMiniMenuBar(&vm, play, games, callVolume, &host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QSignalSpy toggled(&vm, &FloatMiniMenuViewModel::toggleVoiceCall);
    const QPoint before = bar->pos();
    const QPoint press = bar->callIconRect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, press);
    // Goes from (24, 20) to (54, 20), which is outside the call icon. The release there still
    // toggles the call once: neither the movement nor leaving the icon cancels the click.
    QMouseEvent move(QEvent::MouseMove, QPointF(press + QPoint(30, 0)),
                     QPointF(bar->mapToGlobal(press + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, press + QPoint(30, 0));
    EXPECT_EQ(bar->pos(), before);
    EXPECT_EQ(toggled.count(), 1);
}

TEST_F(MenuBar, HoveringMoreOpensTheActionListWhichClosesAfterThePointerLeaves)
{
    showStandalone();
    QSignalSpy exposed(&bar, &PopupMiniMenuBar::toolCardExposed);
    QSignalSpy hide_asked(&bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked);
    // Moves the desktop's cursor, so the hover reaches the bar through the window system like a
    // user's.
    QCursor::setPos(bar.mapToGlobal(bar.moreIconRect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.actionPopup() && bar.actionPopup()->isVisible(); },
                                kWaitMs));
    EXPECT_GE(exposed.count(), 1);
    ActionPopup* list = bar.actionPopup();
    // Asserted before the items are read by index, which must not go past the end.
    ASSERT_EQ(list->items().size(), 3);
    // The first entry reads "collapse the desktop pet" and the last "open the app".
    EXPECT_EQ(list->items().at(0).text, QStringLiteral("收起桌宠"));
    EXPECT_EQ(list->items().at(2).text, QStringLiteral("打开应用"));
    // Its bottom sits above the more icon.
    EXPECT_LT(list->geometry().bottom(), bar.mapToGlobal(bar.moreIconRect().topLeft()).y());
    // Both are dark cards over the desktop, once the compositor shows them, in its own time.
    const QPoint barCard = bar.mapToGlobal(QPoint(bar.width() - 3, bar.height() / 2));
    // Four pixels below the list's top edge, above the first row's text, so the sample hits plain
    // card.
    const QPoint listCard = list->geometry().topLeft() + QPoint(90, 4);
    QImage screen;
    // Each attempt takes a new screenshot and overwrites the saved one. The last image outlives
    // the wait, so the checks after it report the actual grey values on failure.
    EXPECT_TRUE(test::waitUntil([&] {
        screen = saveScreen(QStringLiteral("float-mini-menu-actions"));
        return qGray(screen.pixel(barCard)) < 80 && qGray(screen.pixel(listCard)) < 80;
    }));
    EXPECT_LT(qGray(screen.pixel(barCard)), 80);
    EXPECT_LT(qGray(screen.pixel(listCard)), 80);

    // The second row hides the ball.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, 5 + 28 + 10));
    EXPECT_EQ(hide_asked.count(), 1);
    EXPECT_FALSE(list->isVisible());

    // Opened again, then the pointer goes far away: it closes on its own.
    bar.setFloatMinimized(true);
    // The cursor still rests on the icon's centre, since the click on the list was synthesized.
    // One pixel of offset makes this a real movement; setting the same spot again might bring no
    // event.
    QCursor::setPos(bar.mapToGlobal(bar.moreIconRect().center()) + QPoint(1, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, kWaitMs));
    // The first entry now offers to expand the pet, so its text follows the minimized state on
    // reopening. The pointer taken earlier stays in use, which relies on the bar reusing its list.
    EXPECT_EQ(list->items().at(0).text, QStringLiteral("展开桌宠"));
    // The list opens above the bar, so a point 400 px below the bar's top is away from both.
    QCursor::setPos(bar.mapToGlobal(QPoint(0, 0)) + QPoint(0, 400));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, kWaitMs));
}

TEST_F(MenuBar, HoveringTheCallIconOffersTheDialogModesAndPickingOneSwitchesTheIcon)
{
    showStandalone();
    QCursor::setPos(bar.mapToGlobal(callCentre()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return bar.dialogModePopup() && bar.dialogModePopup()->isVisible(); }, kWaitMs));
    DialogModePopup* modes = bar.dialogModePopup();
    // A height of 66 fits two rows of 28 px with 5 px above and below.
    EXPECT_EQ(modes->size(), QSize(128, 66));
    const QPoint modesCard = modes->geometry().topLeft() + QPoint(120, 4);
    QImage screen;
    EXPECT_TRUE(test::waitUntil([&] {
        screen = saveScreen(QStringLiteral("float-mini-menu-modes"));
        return qGray(screen.pixel(modesCard)) < 80;
    }));
    EXPECT_LT(qGray(screen.pixel(modesCard)), 80);
    // y = 43 falls in the second row, which is the press-to-talk mode.
    QTest::mouseClick(modes, Qt::LeftButton, {}, QPoint(40, 5 + 28 + 10));
    EXPECT_EQ(view_model.dialogMode(), DialogMode::kKeypressTalk);
    EXPECT_FALSE(modes->isVisible());
    // No talk is held yet, so the icon is the "off" picture of the new mode.
    EXPECT_EQ(bar.callIconPath(),
              QStringLiteral(":/Lumiaro/resources/float_mini_menu_keypress_call_off.png"));
}

TEST_F(MenuBar, StaysAboveAFullScreenGameAndTakesNoFocusFromIt)
{
    float_tests::FullScreenGame game;
    // The game must own the focus before the bar appears, or the last check could not tell whether
    // the bar took it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&game));
    showStandalone();
    QCursor::setPos(bar.mapToGlobal(bar.moreIconRect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.actionPopup() && bar.actionPopup()->isVisible(); },
                                kWaitMs));
    // The bar and its list are dark cards where the game would show its colour, once the
    // compositor shows them over the game, in its own time.
    const QPoint barCard = bar.mapToGlobal(QPoint(bar.width() - 3, bar.height() / 2));
    const QPoint listCard = bar.actionPopup()->geometry().topLeft() + QPoint(90, 4);
    QImage screen;
    EXPECT_TRUE(test::waitUntil([&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return qGray(screen.pixel(barCard)) < 80 && qGray(screen.pixel(listCard)) < 80;
    }));
    EXPECT_LT(qGray(screen.pixel(barCard)), 80);
    EXPECT_LT(qGray(screen.pixel(listCard)), 80);
    ASSERT_TRUE(RealPointer::available());
    QSignalSpy hide_asked(&bar, &PopupMiniMenuBar::hideFloatWindowBtnClicked);
    // A synthesized click goes straight to the widget and bypasses the window system, so it could
    // not show whether clicking the list takes the focus from the game.
    RealPointer pointer;
    pointer.clickAt(bar.actionPopup()->geometry().topLeft() + QPoint(40, 5 + 28 + 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hide_asked.count() == 1; }, kWaitMs));
    QTest::qWait(kSettleMs); // Time for the focus to leave the game, which it must not.
    EXPECT_TRUE(game.isActiveWindow());
}

TEST_F(MenuBar, OnlyWhatItPaintsTakesThePointerWhileResourcesLoadAndAsItShrinks)
{
    showStandalone();
    // A widget has a window handle only once its native window exists, so the bar is shown first.
    QWindow& window = *bar.windowHandle();
    // Reads the region at every call, so it can be compared while the bar changes.
    const auto takesPointer = [&] { return platform::inputRegion(window); };
    EXPECT_EQ(takesPointer(), bar.visibleRegion());

    // Qt signals are public functions, so the test can report progress without a download.
    emit play.resourceDownloadProgress(7, 40, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.playArea()->isVisible(); }, kWaitMs));
    const QRegion loading = takesPointer();
    EXPECT_EQ(loading, bar.visibleRegion());
    EXPECT_NE(loading, QRegion(bar.rect())) << "the bar is narrower than the play area below it";
    // The bar's widget has grown to the play area's width, so its top right corner lies beside the
    // painted bar. A click there must reach what is behind.
    EXPECT_FALSE(loading.contains(QPoint(bar.width() - 2, 2)));
    EXPECT_TRUE(loading.contains(bar.callIconRect().center()));

    // Each step of the shrink narrows what takes the pointer with what is painted.
    const int wide = bar.width();
    emit play.resourceDownloadProgress(7, 100, true);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Runs at each poll, but compares only while the play area is visible and already
            // narrower than at the start. A failed check is recorded and the wait goes on; a
            // shrink too quick to be polled halfway is covered by the final comparisons.
            if (bar.playArea()->isVisible() && bar.playArea()->width() < wide) {
                EXPECT_EQ(takesPointer(), bar.visibleRegion());
            }
            return bar.playArea()->isHidden();
        },
        kWaitMs));
    EXPECT_EQ(takesPointer(), bar.visibleRegion());
    // With the play area gone the painted part is the whole rectangle again, unlike during
    // loading.
    EXPECT_EQ(takesPointer(), QRegion(bar.rect()));
}

TEST_F(MenuBar, PlayLaunchSignalHoldsThePlayButtonUntilItEnds)
{
    emit play.playLaunchStateChanged(true);
    EXPECT_TRUE(bar.playButtonPending());
    EXPECT_FALSE(bar.playButton()->isEnabled());
    // The launch's end races the 8000 ms fallback of the button and of its play area, which
    // a coarse timer may end 5 % early.
    QList<QTimer*> fallbacks = bar.findChildren<QTimer*>();
    // findChildren also searches nested children, so it finds the play area's timer as well as the
    // bar's. Idle timers and those with other intervals are dropped.
    fallbacks.removeIf(
        [](const QTimer* timer) { return !timer->isActive() || timer->interval() != 8000; });
    ASSERT_EQ(fallbacks.size(), 2);
    // Five percent of 8000 ms is 400 ms, so a coarse timer could release the button after 7600 ms.
    // The parent's class in the message tells which of the two timers is wrong. as_const keeps the
    // loop from detaching the list.
    for (const QTimer* fallback : std::as_const(fallbacks))
        EXPECT_EQ(fallback->timerType(), Qt::PreciseTimer)
            << fallback->parent()->metaObject()->className();
    emit play.playLaunchStateChanged(false);
    EXPECT_FALSE(bar.playButtonPending());
    EXPECT_TRUE(bar.playButton()->isEnabled());
    // The caption is back to its idle text, "start companion play".
    EXPECT_EQ(bar.playButton()->text(), QStringLiteral("开启陪玩"));
}

}

// Checks both directions: the menu's state sets the button's picture, and a click asks the menu
// for the opposite state.
TEST(MiniMenuBarPlayArea, ItsMicButtonFollowsTheMenusMicrophoneAndAsksTheMenuForTheOpposite)
{
    FloatMiniMenuViewModel vm;
    const lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::game::GameListManager games;
    lumiaro::CallModeVolumeService callVolume;
    PopupMiniMenuBar bar(&vm, play, games, callVolume, nullptr);
    QPushButton* mic = bar.playArea()->micMuteButton();
    QSignalSpy asked(&vm, &FloatMiniMenuViewModel::micMutedToggleRequested);
    // Icons have no comparison by content, so the icon is rendered at the button's own size and
    // pixel ratio and compared as an image.
    const auto icon = [mic] {
        return mic->icon().pixmap(mic->iconSize(), mic->devicePixelRatioF()).toImage();
    };
    // Taken before any change, so the microphone starts out unmuted and this picture serves as the
    // reference for both halves.
    const QImage unmuted = icon();

    vm.onMicMutedChanged(true);
    EXPECT_NE(icon(), unmuted);
    mic->click();
    ASSERT_EQ(asked.count(), 1);
    // Muted, so the click asks for false. takeFirst() also empties the spy, which is why the
    // second half expects a count of 1 again.
    EXPECT_FALSE(asked.takeFirst().at(0).toBool());

    vm.onMicMutedChanged(false);
    // Returning to unmuted must restore exactly the first picture, after which a click asks for
    // true.
    EXPECT_EQ(icon(), unmuted);
    mic->click();
    ASSERT_EQ(asked.count(), 1);
    EXPECT_TRUE(asked.takeFirst().at(0).toBool());
}
