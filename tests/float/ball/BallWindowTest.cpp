/*
 * Drives the ball's window on a live desktop, with a real pointer where focus, click-through or
 * dragging is at stake, and with events sent straight to the widget where only its handlers
 * matter. A case of the fixture starts with a screen-sized window made active and the ball shown
 * above it, and press counters and signal spies then tell which of the two got the input. The
 * desktop moves, exposes and paints windows in its own time, so the cases wait for a condition
 * instead of reading the state at once. Zoom and dragged places are stored per user and character,
 * which is why both are set before the ball is built. The final case needs no desktop and only
 * follows the play flag from the ball to the play status.
 */
#include "core/config/UserConfig.h"
#include "float/ball/BallGeometry.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"
#include "support/desktop/DesktopRoundTrip.h"
#include "support/desktop/InputArrival.h"
#include "support/desktop/RealPointer.h"
#include "support/game/PlaySessionOver.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <stdexcept>

namespace {

/// A user of each case's own, so that what one case stores never meets the next.
QString currentTestUser()
{
    return QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
}

// The longest a wait for an expected change may last; it ends as soon as the change is there.
constexpr int kShownMs = 5000;
// A fixed wait, for cases where something must not happen and there is no condition to wait for.
constexpr int kSettleMs = 300;
const QString kAgent = QStringLiteral("agent-ball");

/// A plain window under the ball that counts the presses it gets, as another program would.
class Below : public QWidget {
public:
    Below()
    {
        setWindowTitle(QStringLiteral("below"));
        // Covers the available screen, so that a click the ball lets through lands here wherever
        // the ball stands.
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    }
    int presses = 0;
    // In global coordinates, so that it compares directly with the point that was clicked.
    QPoint lastPress;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        lastPress = event->globalPosition().toPoint();
    }
};

/// The screen as the user sees it; kept as `name`.png where the screenshots are collected.
QImage saveScreen(const QString& name)
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString folder = qEnvironmentVariable("LUMIARO_TOUR_OUT");
    // With the variable unset or empty nothing is written, and the picture is still returned for
    // checking.
    if (!folder.isEmpty())
        screen.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return screen;
}

class BallWindow : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(currentTestUser());
        UserConfig::setCurrentAgentId(kAgent);
        below.show();
        below.activateWindow();
        // This window must be active before the ball appears, or a ball that takes the focus could
        // not be told from one that leaves it alone.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&below, kShownMs));
        ball = std::make_unique<VyrPopupBall>(ballSession.session());
        ball->move(100, 0);
        ball->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ball.get(), kShownMs));
        // The desktop places and stacks a new window after it is exposed, in its own time.
        desktop::waitForDesktop();
        RealPointer::outlastDoubleClick();
    }
    void TearDown() override
    {
        // The ball goes first, while its user is still set and the session it was built with still
        // exists.
        ball.reset();
        UserConfig::setUserId({});
    }

    QPoint avatarCentre() const
    {
        // Worked out anew on each call, since the result changes whenever the ball moves. A case
        // that needs a fixed point has to keep the value.
        const QWidget* avatar = ball->avatarPanel();
        return avatar->mapToGlobal(avatar->rect().center());
    }

    Below below;
    lumiaro::buddy::BuddyPlayStatus play;
    // The order of these members matters: the session is built on the play status and the ball on
    // the session.
    testing_support::PlaySessionOver ballSession{play};
    std::unique_ptr<VyrPopupBall> ball;
    RealPointer pointer;
};

TEST_F(BallWindow, TakesNoFocusFromTheWindowBelow)
{
    EXPECT_TRUE(below.isActiveWindow());
    EXPECT_FALSE(ball->isActiveWindow());
    ASSERT_TRUE(RealPointer::available());
    QSignalSpy clicked(ball.get(), &VyrPopupBall::clicked);
    pointer.clickAt(avatarCentre());
    // The focus is worth checking only once the click has been handled; before that it would be
    // unmoved in any case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, kShownMs));
    QTest::qWait(kSettleMs); // Time for the desktop to move the focus, which it must not.
    EXPECT_TRUE(below.isActiveWindow());
    EXPECT_FALSE(ball->isActiveWindow());
}

TEST_F(BallWindow, ClicksBesideTheCharacterReachTheWindowBelow)
{
    ASSERT_TRUE(RealPointer::available());
    QSignalSpy clicked(ball.get(), &VyrPopupBall::clicked);
    // The second point lies within the avatar's rectangle, 3 pixels from its left edge and 200
    // above its middle. It therefore passes only if the picture's shape, and not its rectangle,
    // decides what takes the pointer.
    const QWidget* avatar = ball->avatarPanel();
    // The window's own corner, and the transparent corner of the character's picture.
    const QPoint corners[] = {ball->mapToGlobal(QPoint(4, 300)),
                              avatar->mapToGlobal(QPoint(3, avatar->height() / 2 - 200))};
    for (const QPoint corner : corners) {
        // Counted before each click, so that the wait below ends on this press and not on an
        // earlier one.
        const int before = below.presses;
        pointer.clickAt(corner);
        EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses > before; }, kShownMs))
            << corner.x() << "," << corner.y();
        EXPECT_EQ(below.lastPress, corner);
    }
    EXPECT_EQ(clicked.count(), 0);
    const int before = below.presses;
    pointer.clickAt(avatarCentre());
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, kShownMs));
    // The click the ball took must not reach the window below as well.
    EXPECT_EQ(below.presses, before);
}

TEST_F(BallWindow, FourPixelsAreAClickFivePixelsADragThatIsRememberedForTheCharacter)
{
    ASSERT_TRUE(RealPointer::available());
    QSignalSpy clicked(ball.get(), &VyrPopupBall::clicked);
    QSignalSpy moved(ball.get(), &VyrPopupBall::floatBallMoved);
    const QPoint start = ball->pos();
    const QPoint centre = avatarCentre();

    pointer.moveTo(centre);
    pointer.press();
    pointer.dragTo(centre + QPoint(4, 0), 4);
    pointer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, kShownMs));
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(UserConfig::getAvatarLayout(kAgent).hasPosition);
    // The window follows the pointer while the button is down; only the release decides.
    const QPoint afterClick = ball->pos();
    EXPECT_EQ(afterClick, start + QPoint(4, 0));

    // Far enough apart in time not to make a double click.
    QTest::qWait(QApplication::doubleClickInterval() + kSettleMs);
    pointer.moveTo(centre);
    pointer.press();
    // The distance is counted along both axes: 3 + 2 = 5 makes a drag, although the straight line
    // is only about 3.6 pixels and would be shorter than the 4 that made a click above.
    pointer.dragTo(centre + QPoint(3, 2), 4);
    pointer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return moved.count() == 1; }, kShownMs));
    // Still the one click from before: a release that ends a drag reports a move and no click.
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(ball->pos(), afterClick + QPoint(3, 2));
    const UserConfig::AvatarLayout stored = UserConfig::getAvatarLayout(kAgent);
    EXPECT_TRUE(stored.hasPosition);
    EXPECT_EQ(stored.position, ball->pos());

    // Another character keeps its own place; coming back restores this one's.
    UserConfig::setCurrentAgentId(QStringLiteral("agent-other"));
    // This call makes the ball take up the layout of the character that is now current, so the id
    // has to be set before it. The empty argument carries no materials.
    ball->onFloatPageMaterialsChanged({});
    // Puts the ball well away from the stored place, which is start + (7, 2) after the two drags
    // of (4, 0) and (3, 2). Without this the final check would hold even if nothing were restored.
    ball->move(start + QPoint(200, 0));
    UserConfig::setCurrentAgentId(kAgent);
    ball->onFloatPageMaterialsChanged({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return ball->pos() == stored.position; }, kShownMs));
}

TEST_F(BallWindow, MinimizedBallDocksAtTheLeftEdgeAndStaysThere)
{
    ASSERT_TRUE(RealPointer::available());
    ball->setMinimizedTransient(true);
    const QWidget* mini = ball->miniAvatar();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Both lengths grow with the ball's scale and are rounded to whole pixels: at a scale of 1.25
    // they become 20 and 125.
    const QPoint target = lumiaro::ballgeometry::miniAvatarTarget(
        available, qRound(16 * ball->scale()), qRound(100 * ball->scale()));
    // The window manager moves the window to the edge in its own time.
    EXPECT_TRUE(test::waitUntil([&] { return mini->mapToGlobal(QPoint()) == target; }));
    ASSERT_TRUE(mini->isVisible());
    EXPECT_FALSE(ball->avatarPanel()->isVisible());
    EXPECT_EQ(mini->mapToGlobal(QPoint()), target);
    saveScreen(QStringLiteral("float-ball-docked"));

    QSignalSpy clicked(ball.get(), &VyrPopupBall::clicked);
    QSignalSpy moved(ball.get(), &VyrPopupBall::floatBallMoved);
    const QPoint docked = ball->pos();
    const QPoint centre = mini->mapToGlobal(mini->rect().center());
    // Has to exist before the button goes down, so that the release at the end of this drag is
    // counted. A docked ball neither moves nor signals, so there is nothing of its own to wait
    // for.
    const InputArrival arrival;
    pointer.moveTo(centre);
    pointer.press();
    // 60 + 40 = 100 is far beyond the 5 pixels that make a drag of an open ball, so only the
    // docking can hold it in place.
    pointer.dragTo(centre + QPoint(60, 40), 4);
    pointer.release();
    // The whole drag has been handled once its release has reached the ball.
    ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() == 1; }));
    EXPECT_EQ(ball->pos(), docked);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_FALSE(UserConfig::getAvatarLayout(kAgent).hasPosition);

    ball->setMinimizedTransient(false);
    EXPECT_TRUE(test::waitUntil([&] { return ball->avatarPanel()->isVisible(); }));
    EXPECT_FALSE(mini->isVisible());
}

TEST_F(BallWindow, ShownAgainWhereNoScreenIsAnyMoreTheBallComesBackOntoTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Where the ball was hidden: on a monitor unplugged meanwhile, right of this one.
    const QPoint gone(available.right() + 2000, available.top() + 100);
    const QWidget* avatar = ball->avatarPanel();
    ball->hide();
    // Moved while hidden, so that it is the next show() that has to find the place off the screen
    // and correct it.
    ball->move(gone);
    ball->show();
    // The character has to be whole on the screen; the window around it may still reach past the
    // edge.
    EXPECT_TRUE(test::waitUntil(
        [&] { return available.contains(QRect(avatar->mapToGlobal(QPoint()), avatar->size())); }));

    ball->setMinimizedTransient(true);
    const QWidget* mini = ball->miniAvatar();
    const QPoint target = lumiaro::ballgeometry::miniAvatarTarget(
        available, qRound(16 * ball->scale()), qRound(100 * ball->scale()));
    // The docked state has to be reached first, so that the check after showing proves a return to
    // the dock and not a first arrival.
    ASSERT_TRUE(test::waitUntil([&] { return mini->mapToGlobal(QPoint()) == target; }));
    ball->hide();
    ball->move(gone);
    ball->show();
    EXPECT_TRUE(test::waitUntil([&] { return mini->mapToGlobal(QPoint()) == target; }));
}

TEST_F(BallWindow, HoveringOpensThePanelBesideTheCharacterOverWhatLiesBelow)
{
    ASSERT_TRUE(RealPointer::available());
    QWidget* panel = ball->expandedPanel();
    EXPECT_FALSE(panel->isVisible());
    pointer.moveTo(avatarCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, kShownMs));
    ball->showChatText(QString::fromUtf8("今天也一起加油吧！"), 2);
    // Being visible is not enough: until the input region covers the panel, the pointer would pass
    // through it to the window below.
    EXPECT_TRUE(
        test::waitUntil([&] { return ball->inputRegion().contains(panel->geometry().center()); }));
    EXPECT_TRUE(ball->avatarPanel()->geometry().right() < panel->geometry().left());

    // The card under the input is dark once the compositor has shown it, in its own time; the
    // window's own corner shows the window below.
    const QWidget* input = ball->chatInput();
    // Five pixels left of the input and halfway down its height, so on the card and clear of the
    // typed text.
    const QPoint card = input->mapToGlobal(QPoint(-5, input->height() / 2));
    QImage screen;
    // Each try grabs the screen again, and the last picture stays in `screen` for the checks that
    // follow.
    EXPECT_TRUE(test::waitUntil([&] {
        screen = saveScreen(QStringLiteral("float-ball-panel"));
        return qGray(screen.pixel(card)) < 80;
    }));
    EXPECT_LT(qGray(screen.pixel(card)), 80);
    const QPoint corner = ball->mapToGlobal(QPoint(2, 2));
    // The second point is 40 pixels further left and lower. With the ball at (100, 0) the two are
    // (102, 2) and (62, 42), the latter outside the ball's window, so equal colours mean that the
    // corner shows what lies below.
    EXPECT_EQ(screen.pixel(corner), screen.pixel(QPoint(corner.x() - 40, corner.y() + 40)));

    // Far from the ball, provided the screen is larger than 1800 by 1000 pixels.
    pointer.moveTo(QPoint(1800, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, kShownMs));
}

TEST_F(BallWindow, ClickIntoTheInputLetsTheUserTypeAndAClickElsewhereTakesTheFocusAway)
{
    ASSERT_TRUE(RealPointer::available());
    pointer.moveTo(avatarCentre());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ball->expandedPanel()->isVisible(); }, kShownMs));
    // The cast is unchecked and relies on the chat input being a QTextEdit.
    auto* input = static_cast<QTextEdit*>(ball->chatInput());
    ASSERT_TRUE(pointer.click(input));
    ASSERT_TRUE(QTest::qWaitFor([&] { return input->hasFocus(); }, kShownMs));
    EXPECT_TRUE(ball->inputFocusRequested());
    pointer.type(QStringLiteral("hi"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return input->toPlainText() == "hi"; }, kShownMs));

    // Lands on the window below, which has to become active again for the input to lose the
    // keyboard.
    pointer.clickAt(QPoint(1800, 1000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.isActiveWindow(); }, kShownMs));
    EXPECT_FALSE(input->hasFocus());
    EXPECT_FALSE(ball->isActiveWindow());
}

TEST_F(BallWindow, WheelZoomsTheCharacterAndKeepsTheZoomForIt)
{
    QWidget* avatar = ball->avatarPanel();
    const QSize before = avatar->size();
    const QPoint inside = avatar->geometry().center();
    // Sent straight to the ball, so no real pointer is needed. A delta of 120 is one notch of an
    // ordinary wheel, and the position lies within the character.
    const auto wheel = [&](int delta) {
        QWheelEvent event(inside, ball->mapToGlobal(inside), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(ball.get(), &event);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(ball->zoom(), 1.1);
    // The new size comes from the size before, rounded per side: a width of 205 would become 225.5
    // and so 226.
    EXPECT_EQ(avatar->size(), QSize(qRound(before.width() * 1.1), qRound(before.height() * 1.1)));
    EXPECT_NEAR(UserConfig::getAvatarLayout(kAgent).zoom, 1.1, 1e-6);
    // However many notches follow, the zoom has to stop at the lower limit, and the value stored
    // must be that limit too.
    for (int step = 0; step < 40; ++step)
        wheel(-120);
    EXPECT_DOUBLE_EQ(ball->zoom(), lumiaro::ballgeometry::kMinZoom);
    EXPECT_NEAR(UserConfig::getAvatarLayout(kAgent).zoom, lumiaro::ballgeometry::kMinZoom, 1e-6);
}

TEST_F(BallWindow, HiddenBallLetsEveryClickThroughAndStopsTicking)
{
    ASSERT_TRUE(RealPointer::available());
    // Kept from before hiding, because the click has to fall where the character stood.
    const QPoint centre = avatarCentre();
    ball->hide();
    // The desktop takes the window away in its own time; until then the click would still be the
    // ball's.
    ASSERT_TRUE(test::waitUntil([&] { return !ball->windowHandle()->isExposed(); }));
    const int before = below.presses;
    pointer.clickAt(centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses > before; }, kShownMs));
    // The search goes through all descendants, so a timer added anywhere below the ball is checked
    // as well. The interval in the message helps to tell which one still runs.
    const QList<QTimer*> timers = ball->findChildren<QTimer*>();
    for (const QTimer* timer : timers)
        EXPECT_FALSE(timer->isActive()) << timer->interval();
}

// The ball hidden while the character is pressed (a game going full screen) gets no release:
// once it is back, its cursor is the arrow again, and a press beside the character does not drag
// the ball from that old press.
TEST_F(BallWindow, APressCutShortByHidingHoldsNothingOnceTheBallIsBack)
{
    const QWidget* avatar = ball->avatarPanel();
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(ball->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(ball.get(), &event);
    };
    // Sent by hand, as a real pointer would sooner or later have to deliver the release that is
    // meant to be lacking here.
    send(QEvent::MouseButtonPress, avatar->geometry().center(), Qt::LeftButton);
    // Proves that the press was taken; otherwise the arrow cursor after showing would say nothing.
    ASSERT_EQ(ball->cursor().shape(), Qt::ClosedHandCursor);
    ball->hide();
    ball->show();
    EXPECT_EQ(ball->cursor().shape(), Qt::ArrowCursor);

    // Stands for "no corner found". The last corner outside the character's rectangle is used, and
    // the case stops below if there is none.
    QPoint beside(-1, -1);
    for (const QPoint corner : {ball->rect().topLeft(), ball->rect().topRight(),
                                ball->rect().bottomLeft(), ball->rect().bottomRight()})
        if (!avatar->geometry().contains(corner))
            beside = corner;
    ASSERT_NE(beside, QPoint(-1, -1));
    const QPoint start = ball->pos();
    send(QEvent::MouseButtonPress, beside, Qt::LeftButton);
    // The move of (80, 40) is well past the drag distance. Had the old press been kept, the ball
    // would follow it although the new press began beside the character.
    send(QEvent::MouseMove, beside + QPoint(80, 40), Qt::LeftButton);
    EXPECT_EQ(ball->pos(), start);
}

// A listener of the ball's that fails fails only the pointer's event that told it, which says so.
TEST_F(BallWindow, APointerEventWhoseListenerThrowsLogsItAndGoesNoFurther)
{
    // Sender and listener share a thread, so the listener runs within the emit and its exception
    // comes out inside the ball's own event handler.
    const auto fail = [] { throw std::runtime_error("listener gone"); };
    QObject::connect(ball.get(), &VyrPopupBall::clicked, ball.get(), fail);
    QObject::connect(ball.get(), &VyrPopupBall::doubleClicked, ball.get(), fail);
    const QPoint at = ball->avatarPanel()->geometry().center();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(ball->mapToGlobal(at)), Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(ball.get(), &event);
    };
    const struct {
        const char* failure;
        std::function<void()> pointerDoes;
    } cases[] = {
        {"mouseReleaseEvent: 异常",
         [&] {
             send(QEvent::MouseButtonPress, Qt::LeftButton);
             // The buttons given are those still down after the event, so a release of the only
             // button names none.
             send(QEvent::MouseButtonRelease, Qt::NoButton);
         }},
        {"mouseDoubleClickEvent: 异常", [&] { send(QEvent::MouseButtonDblClick, Qt::LeftButton); }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.failure);
        testing_support::LogCapture log;
        // sendEvent() delivers before it returns, so an exception leaving the handler would
        // surface right here.
        EXPECT_NO_THROW(item.pointerDoes());
        EXPECT_EQ(log.count(item.failure), 1);
    }
}

TEST(BallPlay, ThePlayFlagOfTheBallCarriesThePlaySessionsFlagAndRepeatsDoNothing)
{
    lumiaro::buddy::BuddyPlayStatus play;
    ASSERT_FALSE(play.playing());
    // The ball is given only the session, so a change seen in `play` must have travelled through
    // it.
    testing_support::PlaySessionOver ballSession{play};
    VyrPopupBall ball{ballSession.session()};
    QSignalSpy changes(&play, &lumiaro::buddy::BuddyPlayStatus::playingChanged);
    ball.setGameRunning(true);
    EXPECT_TRUE(ball.model()->gameRunning());
    EXPECT_TRUE(play.playing());
    ball.setGameRunning(true);
    // Setting true twice signals once; the later change to false brings the count to 2.
    EXPECT_EQ(changes.count(), 1);
    ball.setGameRunning(false);
    EXPECT_FALSE(play.playing());
    EXPECT_EQ(changes.count(), 2);
}

}
