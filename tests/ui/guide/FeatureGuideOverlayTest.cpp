/*
 * Drives the feature guide, an overlay that marks a spot around an anchor button and sets a card
 * beside it. Each test opens it through GuideWindow, which supplies a window of fixed size and the
 * anchor, then reads back the guide's geometry, options and signals. The guide open at the moment
 * is shared state, reached through current(), so GuideWindow closes it on the way out. Closing
 * emits closed at once while the object itself goes a little later, which is why the tests hold it
 * in a QPointer and wait for that to become null.
 */
#include "ui/guide/FeatureGuideOverlay.h"

#include "support/desktop/RealPointer.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A window of the design's width with a button to point at.
struct GuideWindow {
    explicit GuideWindow(QPoint anchorAt = {600, 400})
    {
        // At the design's size whatever a busy window manager would make of a window of the
        // screen's size: the guide's sizes follow the window's.
        window.setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        window.resize(1920, 1080);
        anchor = new QPushButton(&window);
        anchor->setGeometry(QRect(anchorAt, QSize(40, 40)));
        window.show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~GuideWindow()
    {
        // Runs while the window and the anchor still exist, since members are destroyed after this
        // body. It keeps a guide left open from being the current one in the next test or table
        // case.
        if (FeatureGuideOverlay* open = FeatureGuideOverlay::current())
            open->closeOverlay();
    }

    QPointer<FeatureGuideOverlay> show(FeatureGuideOptions options = {})
    {
        // Replaces whatever anchor the caller set. The options are taken by value, so the caller's
        // own copy stays as it was.
        options.anchor = anchor;
        return FeatureGuideOverlay::showGuide(options);
    }

    QWidget window;
    QPushButton* anchor;
};

}

TEST(FeatureGuideOverlay, PutsTheCardAboveTheSpotOrBelowItNearTheTopAndKeepsItInside)
{
    const struct {
        QPoint anchorAt;
        QRect card;
    } cases[] = {
        // The anchor's centre (619, 419) gives the spot (579, 379, 80, 80).
        {{600, 400}, {579 - 32, 379 - 148, 353, 148}},
        {{600, 20}, {579 - 32, (39 - 40) + 80, 353, 148}},
        {{1890, 400}, {1920 - 353, 379 - 148, 353, 148}},
        {{0, 400}, {0, 379 - 148, 353, 148}},
    };
    // The spot is 80 wide about the anchor's centre. With the anchor at y 20 its top is 39 - 40 =
    // -1, which leaves no room for a card of 148 above, so the card starts at -1 + 80 = 79. With
    // the anchor at x 1890 the card would start at 1869 - 32 = 1837 and run past 1920, so it is
    // pushed back to 1567.
    for (const auto& [anchorAt, card] : cases) {
        GuideWindow host(anchorAt);
        const QPointer<FeatureGuideOverlay> guide = host.show();
        ASSERT_TRUE(guide);
        EXPECT_EQ(guide->spotRect().size(), QSize(80, 80));
        EXPECT_EQ(guide->cardRect(), card) << anchorAt.x() << "," << anchorAt.y();
        EXPECT_EQ(guide->geometry(), host.window.rect());
    }
}

TEST(FeatureGuideOverlay, NormalisesItsOptions)
{
    GuideWindow host;
    FeatureGuideOptions options;
    options.minGlow = 0.9;
    options.maxGlow = 0.3;
    options.maxScale = 5;
    options.riseFraction = 0.95;
    QPointer<FeatureGuideOverlay> guide = host.show(options);
    ASSERT_TRUE(guide);
    // Glow limits given the wrong way round are swapped, not clamped.
    EXPECT_DOUBLE_EQ(guide->options().minGlow, 0.3);
    EXPECT_DOUBLE_EQ(guide->options().maxGlow, 0.9);
    EXPECT_DOUBLE_EQ(guide->options().maxScale, 3.0);
    // The two times share one pulse of 1800 ms. A rise of 0.95 would take 1710 ms; the expected
    // 1530 is 0.85 of the pulse, so the fraction is held there.
    EXPECT_EQ(guide->pulseTimes(), (std::pair{1530, 270}));
    // The repaint area grows by the scale's reach: (3 - 1) * 80 / 2 + 2 on each side.
    EXPECT_EQ(guide->repaintRect(), guide->spotRect().adjusted(-82, -82, 82, 82));

    options = {};
    options.pulseMs = 0;
    guide = host.show(options);
    ASSERT_TRUE(guide);
    // A pulse of no length still leaves each half 1 ms.
    EXPECT_EQ(guide->pulseTimes(), (std::pair{1, 1}));
    // The default options split the same 1800 ms at 0.57: 1026 up and 774 down.
    EXPECT_EQ(host.show()->pulseTimes(), (std::pair{1026, 774}));
}

TEST(FeatureGuideOverlay, FollowsItsAnchorAndClosesWhenItGoes)
{
    GuideWindow host;
    QPointer<FeatureGuideOverlay> guide = host.show();
    ASSERT_TRUE(guide);
    const QRect before = guide->spotRect();
    host.anchor->move(host.anchor->pos() + QPoint(100, 0));
    // No events are processed between the move and this check, so the guide has to follow within
    // move() itself.
    EXPECT_EQ(guide->spotRect(), before.translated(100, 0));
    QSignalSpy closed(guide.data(), &FeatureGuideOverlay::closed);
    host.anchor->hide();
    EXPECT_EQ(closed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide.isNull(); }));

    host.anchor->show();
    guide = host.show();
    ASSERT_TRUE(guide);
    // The second way for an anchor to go: deleted outright while the guide still points at it.
    delete host.anchor;
    ASSERT_TRUE(QTest::qWaitFor([&] { return guide.isNull(); }));
    host.anchor = nullptr;
}

TEST(FeatureGuideOverlay, LaysItselfOutAgainWhenTheWindowIsResized)
{
    GuideWindow host({1500, 400});
    const QPointer<FeatureGuideOverlay> guide = host.show();
    ASSERT_TRUE(guide);
    // Half the design's width halves the spot, and the card moves in to stay inside.
    host.window.resize(960, 1080);
    // The sizes follow the width alone, as the height stays 1080. At half scale the card's 353
    // becomes 176.5, rounded to 177, and 148 becomes 74. The anchor at x 1500 now lies outside the
    // window, so the card ends at its right edge.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.window.width() == 960; }));
    EXPECT_EQ(guide->geometry(), host.window.rect());
    EXPECT_EQ(guide->spotRect().size(), QSize(40, 40));
    EXPECT_EQ(guide->cardRect(), QRect(960 - 177, guide->spotRect().top() - 74, 177, 74));
}

TEST(FeatureGuideOverlay, AClickClosesItWithoutReachingTheButtonBeneath)
{
    GuideWindow host;
    QSignalSpy clicked(host.anchor, &QPushButton::clicked);
    QPointer<FeatureGuideOverlay> guide = host.show();
    ASSERT_TRUE(guide);
    QSignalSpy closed(guide.data(), &FeatureGuideOverlay::closed);
    // The guide covers the window exactly, so a point in the window's coordinates is the same
    // point in the guide's.
    const QPoint onButton = host.anchor->geometry().center();
    QTest::mouseClick(guide, Qt::LeftButton, {}, onButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(FeatureGuideOverlay, ADoubleClickClosesItWithoutItsSecondPressReachingTheButtonBeneath)
{
    // QTest hands its events straight to the widget it is given. Only input from the desktop lets
    // the window system and Qt choose the receiver of the second press once the guide has closed.
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no input";
    GuideWindow host;
    RealPointer::returnToStart();
    QSignalSpy clicked(host.anchor, &QPushButton::clicked);
    QPointer<FeatureGuideOverlay> guide = host.show();
    ASSERT_TRUE(guide);
    QSignalSpy closed(guide.data(), &FeatureGuideOverlay::closed);
    RealPointer pointer;
    pointer.doubleClickAt(host.anchor->mapToGlobal(host.anchor->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() >= 1; }));
    // The second press and its release come in after the first press closed the guide.
    QTest::qWait(300);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(clicked.count(), 0) << "the second press clicked the button";

    // Past the double click a click reaches the button again.
    const qsizetype before = clicked.count();
    RealPointer::outlastDoubleClick();
    pointer.clickAt(host.anchor->mapToGlobal(host.anchor->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicked.count() == before + 1; }));
}

TEST(FeatureGuideOverlay, OneGuideAtATimeAndNoneWithoutAnAnchorOrAWindow)
{
    GuideWindow host;
    QPointer<FeatureGuideOverlay> first = host.show();
    ASSERT_TRUE(first);
    QSignalSpy closed(first.data(), &FeatureGuideOverlay::closed);
    QPointer<FeatureGuideOverlay> second = host.show();
    // Opening a second guide closes the first, with a single signal, before showGuide returns.
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(FeatureGuideOverlay::current(), second.data());
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }));

    FeatureGuideOptions none;
    EXPECT_FALSE(FeatureGuideOverlay::showGuide(none));
    // Hiding the window hides the anchor with it, and a guide is refused although the anchor is
    // set.
    host.window.hide();
    EXPECT_FALSE(host.show());
}
