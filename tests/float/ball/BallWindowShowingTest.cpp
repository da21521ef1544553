/*
 * Checks how the ball's window is presented, emptied before it hides, and presented again one turn
 * of the event loop later. The object under test reaches the window through references and asks
 * two callbacks for the input region and the minimized state, so the tests steer it by plain
 * fields: a counter of region updates, the number of the update that is to fail, and a flag. Paint
 * events are counted by an event filter, and failures are read from the captured log. Because part
 * of the work is deferred, it matters whether a check stands before or after the events are
 * processed.
 */
#include "float/ball/BallWindowShowing.h"
#include "float/ball/BallDesktopPresence.h"
#include "float/ball/BallHoverWatch.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QWidget>

#include <stdexcept>

namespace {

/// Counts the paint events of the widgets it watches.
class Paints : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A watched object not named "window" counts as a child, so the window needs its name
        // before its paints are counted.
        if (event->type() == QEvent::Paint)
            ++(watched->objectName() == "window" ? window : children);
        // Returning false lets the event go on to its widget, so watching changes nothing.
        return false;
    }

    int window = 0;
    int children = 0;
};

class BallWindowShowing : public testing::Test {
protected:
    BallWindowShowing()
    {
        window.setObjectName("window");
        window.resize(300, 200);
        shownChild->setGeometry(0, 0, 100, 100);
        hiddenChild->setGeometry(100, 0, 100, 100);
        // Hidden explicitly, so that showing the window later does not show this child along with
        // it.
        hiddenChild->hide();
    }

    QWidget window;
    QWidget* shownChild = new QWidget(&window);
    QWidget* hiddenChild = new QWidget(&window);
    lumiaro::BallDesktopPresence* presence = new lumiaro::BallDesktopPresence(window);
    lumiaro::BallHoverWatch hover;
    /// Sets a region: the `failAt`th one fails, with a standard exception or another.
    void setRegion()
    {
        // The counter rises before it is compared, so it is at least 1 here and a failAt of 0
        // never fails. With failAt at 2 the first update passes and the second throws.
        if (++regionsSet != failAt)
            return;
        if (failStandard)
            throw std::runtime_error("no region");
        // An int is no std::exception, so only a catch-all handler can stop it.
        throw 7;
    }

    int regionsSet = 0;
    int failAt = 0;
    bool failStandard = true;
    bool minimized = false;
    // Declared last because it refers to the members above and its callbacks read them through
    // this. It is therefore also destroyed before them.
    lumiaro::BallWindowShowing showing{
        {.window = window, .presence = *presence, .hover = hover},
        {.updateInputRegion = [this] { setRegion(); }, .minimized = [this] { return minimized; }}};
};

TEST_F(BallWindowShowing, AHiddenWindowIsNeitherPresentedNorEmptied)
{
    const testing_support::LogCapture log;
    showing.present();
    showing.leaveEmptyFrame();
    EXPECT_EQ(regionsSet, 0);
    EXPECT_EQ(log.count("forcePresentWindow"), 0);
    // While the window is hidden, isVisible() is false for both children. isVisibleTo() tells
    // whether a child would show along with the window, which is the state that must not change.
    EXPECT_TRUE(shownChild->isVisibleTo(&window));
    EXPECT_FALSE(hiddenChild->isVisibleTo(&window));
}

TEST_F(BallWindowShowing, TheLastFrameBeforeHidingHoldsNoChildAndTheChildrenStayAsTheyWere)
{
    Paints first;
    window.installEventFilter(&first);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paint of the newly shown window has to be over before counting starts, or it would
    // pass for the empty frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.window >= 1; }, 1000));
    window.removeEventFilter(&first);
    Paints paints;
    window.installEventFilter(&paints);
    shownChild->installEventFilter(&paints);
    hiddenChild->installEventFilter(&paints);

    showing.leaveEmptyFrame();
    // No events are processed between the call and these checks, so the window must have been
    // painted within leaveEmptyFrame() itself. The children are counted as unpainted although the
    // shown one is visible again by now.
    EXPECT_GE(paints.window, 1);
    EXPECT_EQ(paints.children, 0);
    EXPECT_TRUE(shownChild->isVisible());
    EXPECT_FALSE(hiddenChild->isVisible());
}

TEST_F(BallWindowShowing, AShownWindowTakesItsRegionAnewAndIsPaintedAgainAfterTheEventsWaiting)
{
    const struct {
        bool docked;
        const char* line;
    } cases[] = {
        {false, "forcePresentWindow: visible=1 minimized=0"},
        {true, "forcePresentWindow: visible=1 minimized=1"},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& [docked, line] : cases) {
        // The paint a present asks for on the next turn may follow the one already seen, and
        // nothing tells when none is left: time for it to pass, so that only this case's paints
        // count.
        QTest::qWait(50);
        // The callback reads this field at the moment of presenting, so it has to be set before
        // present() for the log line to show it.
        minimized = docked;
        regionsSet = 0;
        const testing_support::LogCapture log;
        Paints paints;
        window.installEventFilter(&paints);
        showing.present();
        // Exactly one at this point: the second update waits for the event loop, which only the
        // wait below lets run.
        EXPECT_EQ(regionsSet, 1) << line;
        EXPECT_EQ(log.count(line), 1) << line;
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.window >= 1; }, 1000)) << line;
        window.removeEventFilter(&paints);
    }
}

TEST_F(BallWindowShowing, AfterTheEventsWaitingTheWindowIsPresentedAgainOnlyWhileItStillShows)
{
    const struct {
        const char* what;
        bool hiddenMeanwhile;
        // One update comes at once and one after the waiting events, which makes 2. Hiding the
        // window in between drops the second and leaves 1.
        int regions;
    } cases[] = {
        {"still shown", false, 2},
        {"hidden meanwhile", true, 1},
    };
    for (const auto& [what, hiddenMeanwhile, regions] : cases) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << what;
        // Lets the events left by show() and by the case before run out, so that they do not count
        // towards this one.
        QCoreApplication::processEvents();
        regionsSet = 0;
        showing.present();
        ASSERT_EQ(regionsSet, 1) << what;
        if (hiddenMeanwhile)
            window.hide();
        QCoreApplication::processEvents();
        EXPECT_EQ(regionsSet, regions) << what;
    }
}

// A present that fails, now or after the events waiting, is logged and goes no further; the
// window stays as it was.
TEST_F(BallWindowShowing, APresentThatFailsIsLoggedAndGoesNoFurther)
{
    // The counter must stop at the failing update. A failure at 1 also means that no second
    // attempt follows after the events, and a failure at 2 happens in the deferred turn, which
    // logs a line of its own.
    const struct {
        const char* what;
        int failAt;
        bool standard;
        const char* line;
    } cases[] = {
        {"now", 1, true, "forcePresentWindow exception: no region"},
        {"now, not an exception", 1, false, "forcePresentWindow unknown exception"},
        {"after the events waiting", 2, true, "forcePresentWindow deferred threw"},
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& [what, at, standard, line] : cases) {
        QCoreApplication::processEvents();
        regionsSet = 0;
        failAt = at;
        failStandard = standard;
        const testing_support::LogCapture log;
        showing.present();
        QCoreApplication::processEvents();
        EXPECT_EQ(regionsSet, at) << what << ": nothing more after the failure";
        EXPECT_EQ(log.count(line), 1) << what;
        EXPECT_TRUE(window.isVisible()) << what;
    }
    failAt = 0;
}

TEST_F(BallWindowShowing, TheHoverWatchRunsOnlyWhileTheWindowShows)
{
    // The window is not shown here: the watch follows the argument alone.
    showing.setRunning(true);
    EXPECT_TRUE(hover.running());
    showing.setRunning(false);
    EXPECT_FALSE(hover.running());
}

}
