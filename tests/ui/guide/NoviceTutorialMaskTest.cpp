/*
 * Drives the tutorial mask, which covers a window, leaves a hole over each step's target and may
 * show a picture beside it. A test gives the mask its steps, shows one by index and then either
 * presses its way through or sets the progress of the move by hand. Setting it by hand makes the
 * geometry and opacity checks independent of the animation's timing. MaskWindow supplies the
 * window and lets the mask watch its events.
 */
#include "ui/guide/NoviceTutorialMask.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// A window of the design's width, so that a design pixel is a pixel, with a mask over it.
struct MaskWindow {
    MaskWindow()
    {
        window.resize(1920, 1080);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Created after the window is shown, so it stays hidden until a test shows it; several
        // tests read its geometry without doing so.
        mask = new NoviceTutorialMask(&window);
        mask->setGeometry(window.rect());
        // Lets the mask see the window's events, such as the resize and the added child in the
        // last test.
        window.installEventFilter(mask);
    }

    static QPixmap picture(QSize size)
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::yellow);
        return pixmap;
    }

    // The point lies outside the targets of the tests that use it, and a press without a release
    // is enough for the mask to act.
    void press() { QTest::mousePress(mask, Qt::LeftButton, {}, QPoint(5, 5)); }

    QWidget window;
    QPointer<NoviceTutorialMask> mask;
};

// Margins and start scale keep the defaults, which the hole test works out as 6 on each side and
// 1.3.
NoviceTutorialStep step(QRect target, QPixmap picture = {})
{
    NoviceTutorialStep made;
    made.target = target;
    made.picture = std::move(picture);
    return made;
}

}

TEST(NoviceTutorialMask, AClickSettlesAMovingStepGoesOnWhenSettledAndTheLastOneCloses)
{
    MaskWindow host;
    QSignalSpy dismissed(host.mask, &NoviceTutorialMask::dismissed);
    host.mask->setSteps(
        {step({100, 100, 50, 50}, MaskWindow::picture({40, 30})), step({400, 300, 80, 40})});
    host.mask->showStep(0);
    host.mask->show();
    ASSERT_TRUE(host.mask->isAnimating());
    // Four presses take two steps to the end: settle the first, go on to the second, settle that,
    // close.
    host.press();
    EXPECT_FALSE(host.mask->isAnimating());
    EXPECT_EQ(host.mask->currentStep(), 0);
    EXPECT_DOUBLE_EQ(host.mask->pictureOpacity(), 1.0);

    host.press();
    EXPECT_EQ(host.mask->currentStep(), 1);
    EXPECT_TRUE(host.mask->isAnimating());
    host.press();
    EXPECT_EQ(host.mask->currentStep(), 1);
    EXPECT_EQ(dismissed.count(), 0);
    host.press();
    EXPECT_EQ(dismissed.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.mask.isNull(); }));
}

TEST(NoviceTutorialMask, ThePictureFadesInOverTheLastFifthOfTheMove)
{
    MaskWindow host;
    host.mask->setSteps({step({100, 100, 50, 50}, MaskWindow::picture({40, 30}))});
    host.mask->showStep(0);
    const struct {
        double progress;
        double opacity;
    } cases[] = {{0.5, 0.0}, {0.8, 0.0}, {0.9, 0.5}, {1.0, 1.0}};
    for (const auto& [progress, opacity] : cases) {
        // Opacity stays 0 up to 0.8 and then climbs evenly: at 0.9 it is (0.9 - 0.8) / 0.2 = 0.5.
        // The comparison allows for rounding in that division.
        host.mask->setStepProgress(progress);
        EXPECT_NEAR(host.mask->pictureOpacity(), opacity, 1e-9) << progress;
    }
}

TEST(NoviceTutorialMask, TheHoleGrowsInFromTheStartScaleOntoTheMarginedTarget)
{
    MaskWindow host;
    host.mask->setSteps({step({100, 200, 100, 50})});
    host.mask->showStep(0);
    host.mask->setStepProgress(0);
    // 1.3 times the target about its centre (149, 224).
    EXPECT_EQ(host.mask->holeRect(), QRect(149 - 65, 224 - 32, 130, 65));
    host.mask->setStepProgress(1);
    // The target grown by 6 on each side: 100 - 6 = 94, and 100 + 12 = 112 wide.
    EXPECT_EQ(host.mask->holeRect(), QRect(94, 194, 112, 62));

    NoviceTutorialStep pill = step({100, 200, 100, 50});
    pill.horizontalMargin = 0;
    pill.verticalMargin = 6;
    pill.startScale = 0.5;
    host.mask->setSteps({pill});
    host.mask->showStep(0);
    host.mask->setStepProgress(1);
    // Only the vertical margin widens the hole, and the start scale of 0.5 leaves no trace once
    // the move is complete.
    EXPECT_EQ(host.mask->holeRect(), QRect(100, 194, 100, 62));

    // The margins are design pixels: half as many in a window half the design's width.
    host.window.resize(960, 540);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.window.width() == 960; }));
    host.mask->setSteps({step({100, 200, 100, 50})});
    host.mask->showStep(0);
    host.mask->setStepProgress(1);
    // The margin is 6 / 2 = 3 here, while the target keeps its size: it is given in the window's
    // own pixels.
    EXPECT_EQ(host.mask->holeRect(), QRect(97, 197, 106, 56));
}

TEST(NoviceTutorialMask, APictureGoesAboveItsTargetOrBelowItAtTheTop)
{
    MaskWindow host;
    host.mask->setSteps({step({100, 200, 50, 20}, MaskWindow::picture({40, 30})),
                         step({100, 0, 50, 20}, MaskWindow::picture({40, 30}))});
    host.mask->showStep(0);
    EXPECT_EQ(host.mask->pictureLabel()->geometry(), QRect(104, 200 - 30 - 4, 40, 30));
    host.mask->showStep(1);
    // Above the target the picture would start at 0 - 30 - 4 = -34, outside the window. Below, it
    // starts 4 past the target's bottom(), which QRect counts as the last row inside: 0 + 20 - 1 =
    // 19.
    EXPECT_EQ(host.mask->pictureLabel()->geometry(), QRect(104, 19 + 4, 40, 30));
}

TEST(NoviceTutorialMask, EscapeClosesAtAnyStepAndTheMaskFollowsItsParent)
{
    MaskWindow host;
    QSignalSpy dismissed(host.mask, &NoviceTutorialMask::dismissed);
    host.mask->setSteps({step({10, 10, 10, 10}), step({50, 50, 10, 10})});
    host.mask->showStep(0);
    host.mask->show();
    host.window.resize(1600, 900);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.mask->size() == QSize(1600, 900); }));
    // A new child goes on top of its siblings, at the end of the list, so the mask has to raise
    // itself again to be last.
    auto* later = new QWidget(&host.window);
    later->show();
    EXPECT_EQ(host.window.children().constLast(), host.mask.data());
    // An index past the last step is ignored and the current step stays.
    host.mask->showStep(5);
    EXPECT_EQ(host.mask->currentStep(), 0);
    QTest::keyClick(host.mask, Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
}
