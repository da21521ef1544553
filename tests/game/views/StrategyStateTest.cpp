/*
 * Drives the small state holders behind the strategy window one at a time, on plain values, bare
 * widgets and the primary screen. Several cases are tables, whose rows give the steps or points
 * and the answer expected of a fresh object. Request ids tie parts together: a video's start, end
 * and seek carry one, and the automatic close follows those of the current request. Timers are
 * real but short, and work put off to the next turn of the event loop is seen after processEvents.
 */
#include "game/views/StrategyAutoClose.h"
#include "game/views/StrategyCornerSizing.h"
#include "game/views/StrategyGeometry.h"
#include "game/views/StrategyGeometryLog.h"
#include "game/views/StrategyLoadingIndicator.h"
#include "game/views/StrategyPlacement.h"
#include "game/views/StrategyRequest.h"
#include "game/views/StrategyScreen.h"
#include "game/views/StrategySurfaceClick.h"
#include "game/views/StrategyVideoWatch.h"
#include "game/views/StrategyWindowDrag.h"

#include "support/LogCapture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace lumiaro;

namespace {

/// Short enough that the cases wait for it, and still a real timer.
constexpr int kShortMs = 20;

}

TEST(StrategyLoading, TheIndicatorLingersAfterALoadAndEndsAtOnceInAHiddenWindow)
{
    StrategyLoadingIndicator indicator(kShortMs);
    QSignalSpy ended(&indicator, &StrategyLoadingIndicator::lingerEnded);
    EXPECT_FALSE(indicator.shown());

    // setBusy tells whether something loads and update whether the window shows; the indicator's
    // state is read after both.
    indicator.setBusy(true);
    indicator.update(true);
    EXPECT_TRUE(indicator.shown());
    indicator.setBusy(false);
    indicator.update(true);
    EXPECT_TRUE(indicator.shown());
    EXPECT_TRUE(indicator.lingers());
    ASSERT_TRUE(ended.wait());
    EXPECT_FALSE(indicator.shown());

    // A load that starts again while the indicator lingers keeps it up until that load ends.
    indicator.setBusy(true);
    indicator.update(true);
    indicator.setBusy(false);
    indicator.update(true);
    // Busy again before the event loop has run, so the linger timer had no chance to fire and the
    // new load takes over.
    indicator.setBusy(true);
    indicator.update(true);
    indicator.setBusy(false);
    indicator.update(true);
    ASSERT_TRUE(ended.wait());
    // One ending from the first load and one from here: the linger that the new load cut short
    // tells nothing.
    EXPECT_EQ(ended.count(), 2);

    // In a window that does not show, only the load itself counts.
    indicator.setBusy(true);
    indicator.update(true);
    // The window goes away in the middle of a load. The load keeps the indicator up, but no linger
    // follows its end.
    indicator.update(false);
    EXPECT_TRUE(indicator.shown());
    EXPECT_FALSE(indicator.lingers());
    indicator.setBusy(false);
    indicator.update(false);
    EXPECT_FALSE(indicator.shown());
}

TEST(StrategyAutoClose, OnlyAVideoThatPlayedToItsEndArmsTheCloseAndAnythingAfterDisarmsIt)
{
    using Step = std::function<void(StrategyAutoClose&)>;
    const Step play = [](StrategyAutoClose& close) { close.playing(); };
    const Step end = [](StrategyAutoClose& close) { close.ended(7); };
    // cancel stops a close that is under way but does not forget that the video is playing, so
    // after a seek in mid-play the end still arms the close.
    const Step seek = [](StrategyAutoClose& close) { close.cancel(); };
    // reset forgets the play as well, so an end that arrives after a new request arms nothing.
    const Step next = [](StrategyAutoClose& close) { close.reset(); };
    const struct {
        const char* name;
        // An end uses up the play before it: in play, end, seek, end the second end finds no play
        // to go with and arms nothing.
        std::vector<Step> steps;
        bool armed;
    } cases[] = {
        {"played to its end", {play, end}, true},
        {"ended without playing", {end}, false},
        {"sought after the end", {play, end, seek}, false},
        {"played again after the end", {play, end, play}, false},
        {"a new request after the end", {play, end, next}, false},
        {"a new request before the end", {play, next, end}, false},
        {"ended twice after one play", {play, end, seek, end}, false},
        {"sought while playing", {play, seek, end}, true},
    };
    for (const auto& [name, steps, armed] : cases) {
        StrategyAutoClose close(kShortMs);
        for (const Step& step : steps)
            step(close);
        // No event loop runs between the steps and this check, so the timer cannot have fired yet,
        // however slow the machine is.
        EXPECT_EQ(close.armed(), armed) << name;
    }

    StrategyAutoClose close(kShortMs);
    QSignalSpy due(&close, &StrategyAutoClose::due);
    close.playing();
    close.ended(42);
    ASSERT_TRUE(due.wait());
    // The close carries the id that was given to ended, so the receiver can tell which request it
    // is for.
    EXPECT_EQ(due.takeFirst().at(0).toULongLong(), 42u);
    // Firing disarms, so one end leads to one close.
    EXPECT_FALSE(close.armed());
}

TEST(StrategyGeometryLog, TellsTheWindowTheSurfaceWithItsAncestorsAndItsChildren)
{
    QWidget window;
    window.resize(300, 200);
    auto* holder = new QWidget(&window);
    holder->setGeometry(10, 20, 280, 160);
    auto* surface = new QWidget(holder);
    surface->setGeometry(5, 6, 200, 100);
    surface->setContentsMargins(1, 2, 3, 4);
    new QWidget(surface);

    testing_support::LogCapture log;
    // The window is never shown here: this function logs whenever it is called, and the condition
    // of a visible window belongs to StrategyGeometryLog.
    logStrategyGeometry(window, surface, QSize(640, 360));
    // The text stops before the pixel ratio's value, which depends on the screen the test runs on.
    EXPECT_EQ(log.count("host=300x200 frame=640x360 dpr="), 1);
    // The origin counts from the window through each parent: 10 + 5 = 15 and 20 + 6 = 26.
    EXPECT_EQ(log.count("widget=QWidget origin=(15,26) size=200x100 margins=(1,2,3,4) native=0"),
              1);
    EXPECT_EQ(log.count("widget=QWidget origin=(10,20) size=280x160"), 1);
    EXPECT_EQ(log.count("widget=QWidget origin=(0,0) size=300x200"), 1);
    // The surface, its holder and the window, and the surface's one child.
    EXPECT_EQ(log.count("widget="), 4);

    testing_support::LogCapture withoutSurface;
    logStrategyGeometry(window, nullptr, QSize());
    // A QSize built without values is -1 × -1, and it is logged as it stands.
    EXPECT_EQ(withoutSurface.count("host=300x200 frame=-1x-1"), 1);
    EXPECT_EQ(withoutSurface.count("widget="), 0);
}

TEST(StrategyGeometryLog, AsksInOneTurnLogOnceAndOnlyWhileTheWindowShowsAVideo)
{
    QWidget window;
    window.resize(300, 200);
    auto* surface = new QWidget(&window);
    // The log gets the frame size through the callback, where an empty optional means no video, so
    // resetting this variable later is enough to silence it.
    std::optional<QSize> frame = QSize(640, 360);
    StrategyGeometryLog geometry(window, [&] { return frame; });
    geometry.setSurface(surface);

    testing_support::LogCapture hidden;
    geometry.schedule();
    geometry.now();
    // The loop turns while the window is still hidden, so the ask made above cannot slip into the
    // count taken after show.
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden.count("host="), 0) << "a hidden window logs nothing";

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    testing_support::LogCapture shown;
    for (int frameArrived = 0; frameArrived < 3; ++frameArrived)
        geometry.schedule();
    EXPECT_EQ(shown.count("host="), 0) << "only once the event loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.count("host=300x200 frame=640x360"), 1);
    EXPECT_EQ(shown.count("widget=QWidget origin=(0,0) size=300x200"), 1);
    // now logs within the call and waits for no turn, which makes this the second entry.
    geometry.now();
    EXPECT_EQ(shown.count("host="), 2);

    testing_support::LogCapture noVideo;
    frame.reset();
    geometry.schedule();
    geometry.now();
    QCoreApplication::processEvents();
    EXPECT_EQ(noVideo.count("host="), 0) << "without a video nothing is logged";
}

TEST(StrategySurfaceClick, APressIsAClickOnlyWhenItNeverMovedTheDragDistanceAway)
{
    // The distance is the sum of both axes: (4, 5) gives 9 and is still a click, while (6, 4)
    // gives 10 and is not, though in a straight line it is only about 7.2 away.
    constexpr int kDistance = 10;
    const QPoint at(100, 100);
    const struct {
        const char* name;
        // A move that reaches the distance spoils the press for good, so coming back to the
        // starting point does not make it a click again.
        std::vector<QPoint> moves;
        QPoint release;
        bool click;
    } cases[] = {
        {"still", {}, at, true},
        {"a little", {at + QPoint(3, 4)}, at + QPoint(4, 5), true},
        {"away and back", {at + QPoint(6, 4)}, at, false},
        {"released away", {}, at + QPoint(10, 0), false},
        {"released just within", {}, at + QPoint(5, -4), true},
    };
    for (const auto& [name, moves, release, click] : cases) {
        StrategySurfaceClick press;
        press.press(at);
        for (const QPoint& move : moves)
            press.move(move, kDistance);
        EXPECT_EQ(press.isClick(release, kDistance), click) << name;
    }

    StrategySurfaceClick press;
    // Nothing was pressed yet, so there is no press for the release to complete.
    EXPECT_FALSE(press.isClick(at, kDistance));
    press.press(at);
    press.move(at + QPoint(20, 0), kDistance);
    // The move of 20 pixels has spoiled this press, and that mark must not be carried over into
    // the next one.
    press.end();
    EXPECT_FALSE(press.pressed());
    // A new press starts afresh.
    press.press(at);
    EXPECT_TRUE(press.isClick(at, kDistance));
}

TEST(StrategyPlacement, OpensOnTheScreenOfTheStoredPositionElseAboveTheBall)
{
    const QRect ball(400, 900, 60, 60);
    const QRect available(0, 0, 1920, 1040);
    const QSize size(700, 400);
    const QPoint current(5, 5);
    const struct {
        const char* name;
        std::optional<QPoint> saved;
        QRect anchor;
        // The point that tells which screen to open on: the stored position, else the ball's
        // centre, else nothing.
        std::optional<QPoint> screenPoint;
        // Above the ball the left edges meet at 400 and the top is 900 - 400 - 10 = 490. With
        // neither, the window goes 16 pixels from the bottom right corner: 1920 - 700 - 16 = 1204
        // and 1040 - 400 - 16 = 624.
        QPoint first;
    } cases[] = {
        {"stored", QPoint(2100, 300), ball, QPoint(2100, 300), {2100, 300}},
        {"ball", std::nullopt, ball, ball.center(), {400, 490}},
        {"neither", std::nullopt, QRect(), std::nullopt, {1204, 624}},
    };
    for (const auto& [name, saved, anchor, screenPoint, first] : cases) {
        StrategyPlacement placement;
        if (saved)
            placement.setSavedPosition(*saved);
        placement.setAnchor(anchor, 10);
        EXPECT_EQ(placement.screenPoint(), screenPoint) << name;
        // The stored point lies to the right of this 1920 wide area and still comes back
        // unchanged, so it is not fitted into the area here.
        EXPECT_EQ(placement.firstPosition(available, size, current), first) << name;
        // Working out a position does not count as placing; that takes a call to place.
        EXPECT_FALSE(placement.placed()) << name;
    }
    StrategyPlacement nowhere;
    // With no screen area to count from, the window stays where it is.
    EXPECT_EQ(nowhere.firstPosition(std::nullopt, size, current), current);
}

TEST(StrategyPlacement, TheFirstMoveOfTheShownWindowIsUndoneOnceUntilTheDesktopSettled)
{
    const QPoint placed(300, 200);
    const QPoint elsewhere(0, 0);

    StrategyPlacement unplaced;
    // Before place there is no position to go back to.
    EXPECT_EQ(unplaced.moveBack(elsewhere), std::nullopt);

    StrategyPlacement movedAway;
    movedAway.place(placed);
    EXPECT_TRUE(movedAway.placed());
    // The answer is the position to return to. It is given once, so a second move is left as it is
    // and the window does not fight it.
    EXPECT_EQ(movedAway.moveBack(elsewhere), placed);
    EXPECT_EQ(movedAway.moveBack(elsewhere), std::nullopt);

    // A first move onto the placement itself uses up the undo as well.
    StrategyPlacement movedThere;
    movedThere.place(placed);
    EXPECT_EQ(movedThere.moveBack(placed), std::nullopt);
    EXPECT_EQ(movedThere.moveBack(elsewhere), std::nullopt);

    StrategyPlacement settled;
    settled.place(placed);
    // Once the desktop has settled, even the first move is accepted, while the window still counts
    // as placed.
    settled.settled();
    EXPECT_EQ(settled.moveBack(elsewhere), std::nullopt);
    EXPECT_TRUE(settled.placed());
}

TEST(StrategyRequest, OnlyTheLatestRequestIsCurrentAndARetryLoadsItsMediumUntilTheClose)
{
    StrategyRequest request;
    const quint64 first = request.begin();
    EXPECT_TRUE(request.current(first));
    const quint64 second = request.begin();
    // Each begin makes the earlier id stale, which lets a late answer to the first request be told
    // apart from one to the second.
    EXPECT_FALSE(request.current(first));
    EXPECT_TRUE(request.current(second));
    EXPECT_EQ(request.id(), second);

    // Two requests have begun, but nothing was loaded, so there is nothing to retry.
    EXPECT_EQ(request.retry(), std::nullopt);
    const QUrl video(QStringLiteral("https://example.invalid/guide.mp4"));
    const QUrl image(QStringLiteral("https://example.invalid/guide.png"));
    request.load(video, StrategyRequest::Medium::Video);
    // The later load replaces the earlier one; a retry knows a single medium and no history.
    request.load(image, StrategyRequest::Medium::Image);
    ASSERT_TRUE(request.retry());
    EXPECT_EQ(request.retry()->url, image);
    EXPECT_EQ(request.retry()->medium, StrategyRequest::Medium::Image);
    // Beginning a request keeps what a retry loads: the retry itself begins one.
    request.begin();
    EXPECT_TRUE(request.retry());

    // Loading an empty address clears what a retry would load, just as forget does below.
    request.load(QUrl(), StrategyRequest::Medium::Video);
    EXPECT_EQ(request.retry(), std::nullopt);
    request.load(video, StrategyRequest::Medium::Video);
    request.forget();
    EXPECT_EQ(request.retry(), std::nullopt);
}

TEST(StrategyCornerSizing, TheOppositeCornerStaysAndTheDesignSizeIsThatOfTheScreenItBeganOn)
{
    const QRect window(300, 200, 700, 400);
    const QSize minimum(490, 280);
    const QSize maximum(1400, 800);
    // One pixel past the window's last one at (999, 599): the corner counts as 300 + 700 and 200 +
    // 400.
    const QPoint pressed(1000, 600);

    StrategyCornerSizing sizing;
    EXPECT_FALSE(sizing.active());
    // The scale handed over here is kept while the sizing lasts, and designSizeOf divides by it;
    // the 1.0 that rectAt gets later does not replace it.
    sizing.begin(StrategyCorner::BottomRight, pressed, window, 2.0);
    EXPECT_TRUE(sizing.active());
    const QRect larger = sizing.rectAt(pressed + QPoint(70, 40), 1.0, minimum, maximum);
    EXPECT_EQ(larger.topLeft(), window.topLeft());
    EXPECT_GT(larger.width(), window.width());
    // The pointer's way back to the press gives the window as it was.
    EXPECT_EQ(sizing.rectAt(pressed, 1.0, minimum, maximum), window);
    // On a screen of scale 2, 1400 pixels are 700 design pixels, even were the screen to change.
    EXPECT_EQ(sizing.designSizeOf(1400), QSize(700, 400));
    sizing.end();
    EXPECT_FALSE(sizing.active());

    sizing.begin(StrategyCorner::TopLeft, window.topLeft(), window, 1.0);
    // Moving the top left corner right and down shrinks the window, and now the bottom right
    // corner is the one that is held.
    const QRect smaller = sizing.rectAt(window.topLeft() + QPoint(70, 40), 1.0, minimum, maximum);
    EXPECT_EQ(smaller.bottomRight(), window.bottomRight());
    EXPECT_LT(smaller.width(), window.width());
    // A new begin brings a new scale. At 1 the 1400 pixels would be as many design pixels, which
    // is past the largest design size, so the answer stops at 840 × 480.
    EXPECT_EQ(sizing.designSizeOf(1400), QSize(840, 480));

    const struct {
        StrategyCorner corner;
        // Opposite corners share a diagonal. Away from the corners there is no shape to offer, and
        // the caller has to choose one.
        std::optional<Qt::CursorShape> shape;
    } cursors[] = {
        {StrategyCorner::TopLeft, Qt::SizeFDiagCursor},
        {StrategyCorner::BottomRight, Qt::SizeFDiagCursor},
        {StrategyCorner::TopRight, Qt::SizeBDiagCursor},
        {StrategyCorner::BottomLeft, Qt::SizeBDiagCursor},
        {StrategyCorner::None, std::nullopt},
    };
    for (const auto& [corner, shape] : cursors)
        EXPECT_EQ(StrategyCornerSizing::cursorOver(corner), shape) << int(corner);
}

TEST(StrategyWindowDrag, TheWindowKeepsThePointerWhereItWasGrabbedOrAtItsTopCentreAfterFullScreen)
{
    StrategyWindowDrag drag;
    EXPECT_FALSE(drag.active());
    drag.begin({500, 300}, {450, 280});
    EXPECT_TRUE(drag.active());
    // The grab sits 500 - 450 = 50 right of the window's corner and 300 - 280 = 20 below it. The
    // window keeps that offset: 600 - 50 = 550 and 350 - 20 = 330.
    EXPECT_EQ(drag.target({600, 350}), QPoint(550, 330));
    // Handed the width the window returns to, the drag puts the pointer at the middle of it, 600 -
    // 700 / 2 = 250, and a fixed step below the top. The offset of the grab no longer applies.
    drag.restored(700);
    EXPECT_EQ(drag.target({600, 350}), QPoint(250, 350 - StrategyWindowDrag::kRestoredGrabY));
    drag.end();
    EXPECT_FALSE(drag.active());
    // A new grab forgets the restored one.
    drag.begin({500, 300}, {490, 290});
    // The offset is (10, 10) from the new grab; with the restored one still in force, x would be
    // 500 - 350 = 150.
    EXPECT_EQ(drag.target({500, 300}), QPoint(490, 290));
}

TEST(StrategyScreen, BindsThePrimaryScreenForNoneAndTellsOfTheBoundScreensChanges)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    StrategyScreen screen;
    // Before the first bind there is no area to give, and the scale is a neutral 1.0, so callers
    // may ask at any time.
    EXPECT_EQ(screen.screen(), nullptr);
    EXPECT_EQ(screen.available(), std::nullopt);
    EXPECT_EQ(screen.scale(), 1.0);

    screen.bind(nullptr);
    EXPECT_EQ(screen.screen(), primary);
    EXPECT_EQ(screen.available(), primary->availableGeometry());
    EXPECT_DOUBLE_EQ(screen.scale(),
                     strategyScreenScale(primary->geometry(), primary->availableGeometry()));

    // The screen's own signals, as the system sends them; binding it again connects nothing twice.
    QSignalSpy changed(&screen, &StrategyScreen::changed);
    // Nothing about the screen really changes: the signals are emitted by hand with its present
    // values, and each has to come out as one changed.
    emit primary->availableGeometryChanged(primary->availableGeometry());
    emit primary->logicalDotsPerInchChanged(primary->logicalDotsPerInch());
    screen.bind(primary);
    emit primary->geometryChanged(primary->geometry());
    emit primary->physicalDotsPerInchChanged(primary->physicalDotsPerInch());
    // Two signals before the second bind and two after it make four. Had that bind connected
    // again, the last two would count double and give six.
    EXPECT_EQ(changed.count(), 4);
}

TEST(StrategyAutoClose, FollowsOnlyWhatTheWatchTellsOfTheCurrentRequest)
{
    using Told = std::function<void(StrategyVideoWatch&)>;
    // Each of these makers puts an id into a step that emits the watch's signal by hand, so no
    // player and no video are needed.
    const auto played = [](quint64 id) -> Told { return [id](auto& w) { emit w.playing(id); }; };
    const auto ended = [](quint64 id) -> Told { return [id](auto& w) { emit w.ended(id); }; };
    const auto sought = [](quint64 id) -> Told { return [id](auto& w) { emit w.seeked(id); }; };
    constexpr quint64 kCurrent = 7;
    constexpr quint64 kOld = 6;
    const struct {
        const char* name;
        std::vector<Told> told;
        // Ids have to match for the whole course: a play of 6 followed by the end of 7 arms
        // nothing, because the current video never played.
        bool armed;
    } cases[] = {
        {"the current video played to its end", {played(kCurrent), ended(kCurrent)}, true},
        {"an old video played to its end", {played(kOld), ended(kOld)}, false},
        {"only an old video played", {played(kOld), ended(kCurrent)}, false},
        {"an old video's seek after the end",
         {played(kCurrent), ended(kCurrent), sought(kOld)},
         true},
        {"a seek after the end", {played(kCurrent), ended(kCurrent), sought(kCurrent)}, false},
        {"an old video played after the end",
         {played(kCurrent), ended(kCurrent), played(kOld)},
         true},
    };
    for (const auto& [name, told, armed] : cases) {
        StrategyVideoWatch watch;
        StrategyAutoClose close(kShortMs);
        // The predicate judges the id that a signal carries. One that it refuses, here 6, neither
        // arms the close nor disarms one already under way.
        close.follow(watch, [](quint64 id) { return id == kCurrent; });
        for (const Told& each : told)
            each(watch);
        // The signals act within the emit, so the state can be read at once, before the close
        // timer gets a turn of the event loop.
        EXPECT_EQ(close.armed(), armed) << name;
    }
}
