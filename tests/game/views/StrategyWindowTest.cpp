/*
 * Runs strategy windows on a live X11 desktop and checks what the user and the window manager
 * would see. Most of the cases share a fixture that shows one window and waits until it has
 * settled in its corner. They then move the real pointer or start media, and poll until the window
 * reports the expected state. The stacking case asks the X server directly over a second
 * connection, because Qt does not tell how foreign windows lie. Two cases need no window at all:
 * they check the pure functions for corner dragging and popup lifting against tables.
 */
#include "game/BuddyPlayStatus.h"
#include "game/views/GameStrategyWidget.h"
#include "game/views/VideoControlOverlay.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/VideoPlayerWidget.h"

#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/desktop/DesktopShot.h"
#include "support/desktop/RealPointer.h"
#include "support/game/FakeGame.h"
#include "support/server/Vouching.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace lumiaro;

namespace {

// The media come from the build folder's devserver tree, so that tree has to be in place before a
// case shows or plays a sample.
QUrl sample(const char* name)
{
    return QUrl::fromLocalFile(
        QString::fromStdString((test::buildFolder() / "devserver/media/chat" / name).string()));
}

/// A strategy window shown at its default place, and the desktop's pointer away from it.
class ShownStrategy : public testing::Test {
protected:
    // The waits are EXPECT and not ASSERT because a constructor cannot return early from a fatal
    // assertion. A case therefore still runs its body when one of them fails, and the first
    // failure reported is the one to look at.
    ShownStrategy()
    {
        // Done before the window appears: a pointer resting in the corner would hover the window
        // and bring up the bars that the cases expect hidden at first.
        RealPointer::returnToStart();
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(test::waitUntil([&] { return window.size() == QSize(700, 400); }));
        // At its first place, the bottom-right corner of the screen, once the desktop let go.
        const QRect area = window.screen()->availableGeometry();
        // QRect::bottomRight() is the last pixel inside, on both sides of the comparison. On a
        // free area of 1920x1080 at the origin, the corner is (1919, 1079), the window ends at
        // (1903, 1063) and so starts at (1204, 664).
        EXPECT_TRUE(test::waitUntil([&] {
            return window.geometry().bottomRight() == area.bottomRight() - QPoint(16, 16);
        }));
        // Once the desktop let go, a move that no drag made is the user's and stays.
        EXPECT_TRUE(test::waitUntil([&] { return !window.isSettling(); }));
    }

    // Declared before the window, which is built from its media(). Members are destroyed in
    // reverse order, so the window goes first and never outlives what it was given.
    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    RealPointer pointer;
};

}

namespace {

/// What the desktop's root window tells of the windows on it, asked on a connection of its own.
class Desktop {
public:
    // A null display name makes xcb take the display from the environment. The iterator starts at
    // the first screen, and the root of that screen is the one asked from then on.
    Desktop()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Desktop() { xcb_disconnect(m_connection); }

    /// The root's children from the bottom up.
    std::vector<xcb_window_t> stacking() const
    {
        // xcb allocates replies with malloc and leaves them to the caller, hence the deleter. The
        // null error argument drops the error, so a failed request is seen as a null reply.
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr),
            &std::free);
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        // The children lie inside the reply, which is freed on return, so they are copied out
        // here.
        return {children, children + xcb_query_tree_children_length(tree.get())};
    }
    /// The windows of `name` on the root (a list of windows) or on `window` (a list of atoms).
    std::vector<std::uint32_t> list(const char* name, xcb_window_t window = 0) const
    {
        // The length is counted in 32-bit units: up to 4096 values, or 16384 bytes, are fetched,
        // and a longer property is cut there.
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, false, window ? window : m_root,
                                                    atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
                                   nullptr),
            &std::free);
        // A property that the window does not have comes back with format 0, so it reads as an
        // empty list just like a failed request.
        if (!reply || reply->format != 32)
            return {};
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // The length is in bytes: three windows are 12 bytes, and 12 / 4 gives three values.
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }
    xcb_atom_t atom(const char* name) const
    {
        // The false asks the server to create a name it does not know yet, so an unknown name
        // still gives a valid atom that simply matches nothing.
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                m_connection,
                xcb_intern_atom(m_connection, false, std::uint16_t(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    /// The child of the root that holds `window`: the frame the desktop put around it, or itself.
    xcb_window_t topLevelOf(xcb_window_t window) const
    {
        // A window manager may wrap a client in one or more frames, and the root's stacking order
        // lists the outermost. The climb stops one step below the root. If a window vanishes on
        // the way, the last one reached is returned.
        for (;;) {
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr),
                &std::free);
            if (!tree || tree->parent == m_root || tree->parent == XCB_NONE)
                return window;
            window = tree->parent;
        }
    }
    /// The managed window of the process `pid`, if it has one.
    xcb_window_t clientOf(std::uint64_t pid) const
    {
        // The list holds what the window manager manages, so a process whose window is not yet
        // managed gives XCB_NONE. That is zero, which lets callers poll on the result.
        for (const std::uint32_t client : list("_NET_CLIENT_LIST")) {
            const auto owner = list("_NET_WM_PID", client);
            if (!owner.empty() && owner.front() == pid)
                return client;
        }
        return XCB_NONE;
    }
    /// Whether `window` lies above the top-level that holds `other`.
    bool above(xcb_window_t window, xcb_window_t other) const
    {
        const auto order = stacking();
        const auto mine = std::find(order.begin(), order.end(), topLevelOf(window));
        const auto theirs = std::find(order.begin(), order.end(), topLevelOf(other));
        // Later in the list means higher on the screen. A window not found gives false, so a poll
        // goes on, and two windows in the same top-level are not above each other.
        return mine != order.end() && theirs != order.end() && mine > theirs;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
};

}

TEST(StrategyWindow, StaysAboveAFullScreenGameAndOutOfTheTaskbar)
{
    const Desktop desktop;
    test::FakeGame game({.fullScreen = true});
    xcb_window_t client = XCB_NONE;
    // The assignment is meant: it keeps the window found for the checks below, and the wait goes
    // on while it is XCB_NONE.
    ASSERT_TRUE(test::waitUntil([&] { return (client = desktop.clientOf(game.processId())); }));

    lumiaro::buddy::BuddyPlayStatus play;
    GameStrategyWidget window{play.media()};
    QSignalSpy errors(&window, &GameStrategyWidget::errorOccurred);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(700, 400));
    const auto id = xcb_window_t(window.winId());
    // Stacking is settled between the X server and the window manager after the window is exposed,
    // so it is polled and not read once.
    EXPECT_TRUE(test::waitUntil([&] { return desktop.above(id, client); }));
    const auto clients = desktop.list("_NET_CLIENT_LIST");
    // Being absent from the client list means that the window manager does not manage the window.
    // The skip-taskbar state is checked as well, for a desktop that looks at the property instead.
    EXPECT_EQ(std::count(clients.begin(), clients.end(), id), 0);
    const auto states = desktop.list("_NET_WM_STATE", id);
    EXPECT_EQ(std::count(states.begin(), states.end(), desktop.atom("_NET_WM_STATE_SKIP_TASKBAR")),
              1);
    EXPECT_EQ(errors.count(), 0);

    // The game leaving full screen and coming back is raised by the desktop; the window stays.
    const auto fullScreen = [&] {
        // Read afresh on each call, because the property changes while the wait runs.
        const auto states = desktop.list("_NET_WM_STATE", client);
        return std::count(states.begin(), states.end(), desktop.atom("_NET_WM_STATE_FULLSCREEN"))
               == 1;
    };
    game.command("windowed");
    // Leaving full screen has to be seen first. Without this wait the next one could pass on the
    // old state, before the game had changed anything.
    ASSERT_TRUE(test::waitUntil([&] { return !fullScreen(); }));
    game.command("fullscreen");
    ASSERT_TRUE(test::waitUntil(fullScreen));
    EXPECT_TRUE(test::waitUntil([&] { return desktop.above(id, client); }));
}

TEST(StrategyGeometry, OnlyTheCornersResizeAndTheyKeepTheShapeAndTheOppositeCorner)
{
    const QSize size(700, 400);
    // The corner squares are 8 pixels wide in a window whose last pixel is (699, 399). (697, 3)
    // lies within 8 of both the right and the top edge, while (350, 2) is near the top edge alone
    // and so hits nothing. A point outside, such as (-1, -1), is no corner either.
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

    // The start covers (100, 100) to (799, 499). The top-right drag to 1000x900 is capped at
    // 840x480 and keeps the bottom edge at 499, so its top is 499 - 480 + 1 = 20. The bottom-left
    // drag to 100x100 is raised to 490x280 and keeps the right edge at 799, so its left is 799 -
    // 490 + 1 = 310.
    const QRect start(100, 100, 700, 400);
    const QSize minimum(490, 280), maximum(840, 480);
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
    // The last row matches the point on the 7:4 line nearest to (875, 400): the height is (875 *
    // 1.75 + 400) / (1.75 * 1.75 + 1), about 475.4, and the width is 1.75 times that, about 831.9.
    // Rounded, this is 832x475.
    for (const auto& [corner, proposed, expected] : drags) {
        const QRect got = strategySizingRect(start, corner, proposed, minimum, maximum);
        EXPECT_EQ(got, expected) << int(corner);
        // Whole pixels cannot hold the ratio exactly, as 832 / 475 is 1.7516, hence the tolerance.
        EXPECT_NEAR(got.width() / double(got.height()), kStrategyAspect, 0.01);
    }
}

TEST(StrategyStacking, PopupsAreLiftedOnlyWhenTheLowestLiesBelowAStrategyWindow)
{
    // Bottom first; true is a float popup, false a strategy window or one of its bars.
    const struct {
        // In {false, true, false, true} the lowest popup, at index 1, has a strategy window above
        // it at index 2, so all must be lifted although another popup is already on top. An order
        // with one kind alone, or none, asks for nothing.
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
    // From the press at (2, 2) this is a way of (-70, -40), a tenth of 700x400, so the proposed
    // size already has the window's shape.
    pointer.dragTo(before.topLeft() + QPoint(-68, -38));
    pointer.release();
    // The sizing has to be over as well as begun: the frame compared below, and used for the
    // second drag, must no longer change.
    ASSERT_TRUE(test::waitUntil([&] { return !window.isSizing() && window.width() > 700; }));
    EXPECT_EQ(window.frameGeometry().bottomRight(), before.bottomRight());
    EXPECT_NEAR(window.width() / double(window.height()), kStrategyAspect, 0.01);
    EXPECT_EQ(window.preferredSizeDp().width(), window.width());

    const QRect sized = window.frameGeometry();
    // As close to the top edge as the first press was, but half a width away from either corner.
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
    // Over a game's window, as a player has it; under a name no program of another case watches.
    test::FakeGame game(
        {.windowsPath = "C:\\Games\\strategy-" + std::to_string(::getpid()) + ".exe"});
    // Away from the screen's corner, so that the last step can leave the window by its top-left at
    // (60, 260). The fixture has waited for the window to settle, so this move is kept.
    window.move(100, 300);
    ASSERT_TRUE(test::waitUntil([&] { return window.pos() == QPoint(100, 300); }));
    ASSERT_TRUE(window.showImage(sample("clip.jpg")));
    ASSERT_TRUE(test::waitUntil([&] { return !window.isBusy(); }));
    EXPECT_FALSE(window.actionBar()->isVisible());

    pointer.moveTo(window.frameGeometry().center());
    ASSERT_TRUE(test::waitUntil([&] { return window.actionBar()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return window.bottomBar()->isVisible(); }));
    // The casts give both pointers one type, which the braced list needs.
    for (const QWidget* bar :
         {static_cast<QWidget*>(window.actionBar()), static_cast<QWidget*>(window.bottomBar())}) {
        EXPECT_TRUE(bar->isWindow());
        EXPECT_TRUE(bar->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    const QRect frame = window.geometry();
    const QRect action = window.actionBar()->geometry();
    // With the window at (100, 300) its top-right pixel is (799, 300), so the action bar ends at
    // (789, 310). The bottom bar runs from x = 101 to 798, which leaves one pixel of the frame
    // free on each side.
    EXPECT_EQ(action.topRight(), frame.topRight() + QPoint(-10, 10));
    EXPECT_EQ(action.size(), QSize(76, 35));
    const QRect bottom = window.bottomBar()->geometry();
    EXPECT_EQ(bottom.bottomLeft(), frame.bottomLeft() + QPoint(1, 0));
    EXPECT_EQ(bottom.size(), QSize(698, 50));
    EXPECT_EQ(window.bottomBar()->bottomCornerRadius(),
              window.hasRoundedCorners() ? GameStrategyWidget::kFrameRadius : 0);
    test::saveDesktopShot("strategy_window.png");

    // Over a bar the window still counts as hovered.
    pointer.moveTo(action.center());
    EXPECT_TRUE(test::waitUntil([&] { return window.isHovered(); }));
    EXPECT_TRUE(window.actionBar()->isVisible());

    pointer.moveTo(frame.topLeft() - QPoint(40, 40));
    EXPECT_TRUE(test::waitUntil([&] { return !window.actionBar()->isVisible(); }));
    // Checked without a wait of its own, so both bars have to go together.
    EXPECT_FALSE(window.bottomBar()->isVisible());
}

TEST_F(ShownStrategy, AClickOnTheVideoPausesItAndAPressThatMovesDoesNot)
{
    ASSERT_TRUE(RealPointer::available());
    auto* player = window.player()->controller()->player();
    ASSERT_TRUE(window.playVideo(sample("clip.mp4")));
    player->setLoops(QMediaPlayer::Infinite); // The sample is shorter than the case.
    ASSERT_TRUE(test::waitUntil(
        [&] { return player->playbackState() == QMediaPlayer::PlayingState && !window.isBusy(); }));
    const QPoint middle = window.frameGeometry().center();

    // playRequested() is what the user asked for and playbackState() what the player has reached.
    // The clicks are judged by the first, since the player follows later.
    const auto* controller = window.player()->controller();
    pointer.moveTo(middle);
    pointer.press();
    pointer.dragTo(middle + QPoint(40, 0));
    pointer.release();
    // Nothing confirms that nothing happened; and the clicks below are single ones.
    const int apart = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100;
    QTest::qWait(apart);
    EXPECT_TRUE(controller->playRequested());

    pointer.clickAt(middle);
    ASSERT_TRUE(test::waitUntil([&] { return !controller->playRequested(); }));
    EXPECT_TRUE(
        test::waitUntil([&] { return player->playbackState() != QMediaPlayer::PlayingState; }));
    QTest::qWait(apart); // Apart from the click before: a single click again.
    pointer.clickAt(middle);
    EXPECT_TRUE(test::waitUntil([&] { return controller->playRequested(); }));
}

TEST_F(ShownStrategy, AVideoFromAServerNobodyVouchesForShowsTheRetryCoverAndPlaysOnceServicesDo)
{
    test::LocalServer server;
    const QUrl address = server.gatewayUrl("/media/chat/clip.mp4");
    const auto* player = window.player()->controller()->player();
    QSignalSpy failures(&window, &GameStrategyWidget::errorOccurred);

    test::vouchFor(server, false);
    ASSERT_TRUE(window.playVideo(address));
    ASSERT_TRUE(test::waitUntil([&] { return window.errorLabel()->isVisible(); }));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_FALSE(window.isBusy());
    // The refusal comes before any loading: the player never got the address, and the server saw
    // no request for the clip.
    EXPECT_TRUE(player->source().isEmpty());
    EXPECT_TRUE(server.record("/media/chat/clip.mp4").isEmpty());

    // Server, address and window stay the same, so the vouching alone makes the difference.
    test::vouchFor(server, true);
    ASSERT_TRUE(window.playVideo(address));
    // Read straight after the call, so the window must be busy by the time playVideo() returns.
    EXPECT_TRUE(window.isBusy());
    EXPECT_TRUE(test::waitUntil(
        [&] { return player->playbackState() == QMediaPlayer::PlayingState && !window.isBusy(); }));
    EXPECT_EQ(player->source(), address);
    EXPECT_FALSE(window.errorLabel()->isVisible());
    EXPECT_EQ(failures.count(), 1) << "only the first video failed";
}

TEST_F(ShownStrategy, HasARoundedFrameAndLogsTheVideosGeometryOnceFramesArrive)
{
    testing_support::LogCapture log;
    EXPECT_TRUE(window.hasRoundedCorners());
    // For a QWindow an empty mask means no mask at all, so this has to hold before the missing
    // corner pixel says anything about rounding.
    EXPECT_FALSE(window.windowHandle()->mask().isEmpty());
    EXPECT_FALSE(window.windowHandle()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.windowHandle()->mask().contains(QPoint(350, 200)));

    ASSERT_TRUE(window.playVideo(sample("clip.mp4")));
    ASSERT_TRUE(test::waitUntil([&] { return log.count("host=700x400 frame=") > 0; }));
    EXPECT_GT(log.count("widget="), 0);
}

TEST_F(ShownStrategy, IsNotMaximized)
{
    const QSize before = window.size();
    window.setWindowState(Qt::WindowMaximized);
    // State and size are awaited together, since the one may be back before the other.
    EXPECT_TRUE(test::waitUntil(
        [&] { return window.windowState() == Qt::WindowNoState && window.size() == before; }));
    EXPECT_TRUE(window.isVisible());
}
