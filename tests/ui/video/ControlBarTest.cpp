/*
 * Drives the playback bar with simulated mouse input and checks it against a real controller and
 * player. Most cases start from a bar bound to a loaded, paused countdown, so that the slider
 * moves only when the case makes it move. Seeks are watched through the controller's seekRequested
 * signal, and slider values run from 0 to 10000 whatever the length of the video.
 */
#include "Clips.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>

using lumiaro::media::MediaPlaybackController;
using lumiaro::media::PlaybackControlWidget;
using test::waitUntil;

namespace {

QList<QWidget*> partsOf(const PlaybackControlWidget& bar)
{
    return {bar.playButton(), bar.progressSlider(), bar.volumeButton(), bar.replayButton()};
}

/// A bar on a dark strip, bound to a controller with the countdown loaded and paused.
struct BoundBar {
    QWidget window;
    // The window owns the bar. The controller is declared later and so is destroyed first, which
    // the bar must survive; the first case below checks that it forgets a deleted controller.
    PlaybackControlWidget* bar = new PlaybackControlWidget(&window);
    MediaPlaybackController controller;
    QMediaPlayer& player = *controller.player();

    BoundBar()
    {
        window.setStyleSheet("background: #1c1830;");
        window.resize(600, 40);
        bar->setGeometry(10, 8, 580, 24);
        bar->setController(&controller);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(controller.setSource(clips::countdown()));
        // Setting the source starts playback by itself, and pausing is left until it has really
        // begun. Otherwise a late start could undo the pause and move the slider during a case.
        EXPECT_TRUE(waitUntil([&] {
            return controller.isMediaReady() && player.isSeekable() && player.duration() > 0
                   && player.playbackState() == QMediaPlayer::PlayingState;
        }));
        controller.pause();
        EXPECT_TRUE(waitUntil([&] { return bar->progressSlider()->isEnabled(); }));
    }

    // Answers a point in the slider's own coordinates, at half its height: for a width of 400, a
    // fraction of 0.25 gives x = 100.
    QPoint sliderPoint(double fraction) const
    {
        const QSlider* slider = bar->progressSlider();
        return {int(slider->width() * fraction), slider->height() / 2};
    }
};

}

TEST(PlaybackControlWidget, WithoutAControllerEverythingIsDisabledAndAtZero)
{
    PlaybackControlWidget bar;
    for (QWidget* part : partsOf(bar))
        EXPECT_FALSE(part->isEnabled()) << part->accessibleName().toStdString();
    EXPECT_EQ(bar.progressSlider()->value(), 0);
    // Compared through tr(), so the check holds in whatever language is installed.
    EXPECT_EQ(bar.playButton()->accessibleName(), PlaybackControlWidget::tr("播放"));
    EXPECT_EQ(bar.volumeButton()->accessibleName(), PlaybackControlWidget::tr("静音"));

    auto* controller = new MediaPlaybackController;
    bar.setController(controller);
    EXPECT_EQ(bar.controller(), controller);
    delete controller;
    EXPECT_EQ(bar.controller(), nullptr);
    // The bar must not reach for the deleted controller when it is clicked now.
    QTest::mouseClick(bar.playButton(), Qt::LeftButton);
}

// At scale 1.0 the minimum width is three buttons of 24, three gaps of 10 between the four parts,
// and 12 more: 114. At 0.5 each share is halved, which gives 57.
TEST(PlaybackControlWidget, ScalesButtonsSpacingAndHintsAndIgnoresBadFactors)
{
    const struct {
        double scale;
        int button;
        int spacing;
        QSize hint;
        QSize minimum;
    } cases[] = {
        {0.5, 12, 5, {286, 12}, {6 + 36 + 15, 12}},
        {1.0, 24, 10, {572, 24}, {12 + 72 + 30, 24}},
        {1.5, 36, 15, {858, 36}, {18 + 108 + 45, 36}},
    };
    PlaybackControlWidget bar;
    for (const auto& [scale, button, spacing, hint, minimum] : cases) {
        bar.setScale(scale);
        EXPECT_EQ(bar.scale(), scale);
        EXPECT_EQ(bar.playButton()->size(), QSize(button, button));
        EXPECT_EQ(bar.replayButton()->size(), QSize(button, button));
        EXPECT_EQ(bar.layout()->spacing(), spacing);
        EXPECT_EQ(bar.sizeHint(), hint);
        EXPECT_EQ(bar.minimumSizeHint(), minimum);
    }
    // Runs after the table, whose last row left the scale at 1.5. Zero, negative, NaN and infinite
    // factors must all leave that value in place.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()}) {
        bar.setScale(bad);
        EXPECT_EQ(bar.scale(), 1.5);
    }
}

TEST(PlaybackControlWidget, WhileLoadingOnlyReadyMediaEnablesTheBarAndTheSpinnerTurns)
{
    PlaybackControlWidget bar;
    MediaPlaybackController controller;
    bar.setController(&controller);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ASSERT_TRUE(controller.setSource(clips::countdown()));
    bar.setLoading(true);
    // Loading finishes only through the event loop, which has not run since setSource(), so the
    // media cannot be ready here and the disabled state can be checked without a race.
    ASSERT_FALSE(controller.isMediaReady());
    for (QWidget* part : partsOf(bar))
        EXPECT_FALSE(part->isEnabled()) << part->accessibleName().toStdString();

    ASSERT_TRUE(waitUntil([&] { return bar.progressSlider()->isEnabled(); }));
    for (QWidget* part : partsOf(bar))
        EXPECT_TRUE(part->isEnabled()) << part->accessibleName().toStdString();
    // The loading flag is still set although the bar is enabled: it chooses the spinner and does
    // not lock the controls once the media is ready.
    EXPECT_TRUE(bar.isLoading());

    // The spinner is painted in place of the icon, and it turns.
    const QImage first = bar.playButton()->grab().toImage();
    EXPECT_TRUE(waitUntil([&] { return bar.playButton()->grab().toImage() != first; }));
    EXPECT_GT(clips::colourCount(first), 2);
}

TEST(PlaybackControlWidget, TheSliderSeeksOnceOnReleaseAndNotWhileDragged)
{
    BoundBar bound;
    QSignalSpy seeks(&bound.controller, &MediaPlaybackController::seekRequested);
    QSlider* slider = bound.bar->progressSlider();

    QTest::mousePress(slider, Qt::LeftButton, {}, bound.sliderPoint(0.25));
    EXPECT_TRUE(slider->isSliderDown());
    QTest::mouseMove(slider, bound.sliderPoint(0.4));
    QTest::mouseMove(slider, bound.sliderPoint(0.5));
    const int dragged = slider->value();
    // Half of the range of 10000; the 150 leave room for the width of the handle and for rounding.
    EXPECT_NEAR(dragged, 5000, 150);
    // Progress from the player leaves a held slider alone.
    emit bound.player.positionChanged(100);
    EXPECT_EQ(slider->value(), dragged);
    EXPECT_EQ(seeks.count(), 0);

    QTest::mouseRelease(slider, Qt::LeftButton, {}, bound.sliderPoint(0.5));
    ASSERT_EQ(seeks.count(), 1);
    const qint64 duration = bound.player.duration();
    // The same as value × duration / 10000, divided in two parts so that the product stays small
    // for long videos. For 3000 ms and value 5000 it is 5000 × 0 + 5000 × 3000 / 10000 = 1500; for
    // 25000 ms it is 10000 + 2500 = 12500.
    EXPECT_EQ(seeks.first().first().toLongLong(),
              slider->value() * (duration / 10000) + slider->value() * (duration % 10000) / 10000);
}

// A drag can end without the user letting go, when the bar is hidden or its content goes inactive.
// The slider must then come up without a seek, and the mouse release that arrives later must not
// cause one either.
TEST(PlaybackControlWidget, HidingOrDisablingDuringADragReleasesWithoutSeeking)
{
    BoundBar bound;
    QSignalSpy seeks(&bound.controller, &MediaPlaybackController::seekRequested);
    QSlider* slider = bound.bar->progressSlider();

    QTest::mousePress(slider, Qt::LeftButton, {}, bound.sliderPoint(0.6));
    bound.bar->hide();
    EXPECT_FALSE(slider->isSliderDown());
    bound.bar->show();

    QTest::mousePress(slider, Qt::LeftButton, {}, bound.sliderPoint(0.3));
    bound.bar->setContentActive(false);
    EXPECT_FALSE(slider->isSliderDown());
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, bound.sliderPoint(0.3));
    EXPECT_EQ(seeks.count(), 0);
}

TEST(PlaybackControlWidget, APendingSeekShowsItsTargetNotTheOldPosition)
{
    BoundBar bound;
    // No events run between the two calls, so the second comes before the first can settle. The
    // bar has to show the later target: 2400 of 3000 ms is 8000 on the slider.
    bound.controller.seek(500);
    bound.controller.seek(2400);
    ASSERT_TRUE(bound.controller.hasPendingSeek());
    // Leaving and re-entering the content state re-reads the progress at once.
    bound.bar->setContentActive(false);
    bound.bar->setContentActive(true);
    EXPECT_EQ(bound.bar->progressSlider()->value(),
              qRound(2400.0 / double(bound.player.duration()) * 10000));
}

TEST(PlaybackControlWidget, TheButtonsPlayMuteAndReplay)
{
    BoundBar bound;
    QTest::mouseClick(bound.bar->volumeButton(), Qt::LeftButton);
    EXPECT_TRUE(bound.controller.audioOutput()->isMuted());
    EXPECT_EQ(bound.bar->volumeButton()->accessibleName(), PlaybackControlWidget::tr("取消静音"));
    QTest::mouseClick(bound.bar->volumeButton(), Qt::LeftButton);
    EXPECT_FALSE(bound.controller.audioOutput()->isMuted());

    QTest::mouseClick(bound.bar->playButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return bound.player.playbackState() == QMediaPlayer::PlayingState; }));
    EXPECT_EQ(bound.bar->playButton()->accessibleName(), PlaybackControlWidget::tr("暂停"));
    // Plays beyond 400 ms first, so that a position under 300 after the click can only come from
    // the jump back.
    ASSERT_TRUE(waitUntil([&] { return bound.player.position() > 400; }));

    QSignalSpy seeks(&bound.controller, &MediaPlaybackController::seekRequested);
    QTest::mouseClick(bound.bar->replayButton(), Qt::LeftButton);
    ASSERT_EQ(seeks.count(), 1);
    EXPECT_EQ(seeks.first().first().toLongLong(), 0);
    EXPECT_TRUE(waitUntil([&] { return bound.player.position() < 300; }));
    // The progress follows the player.
    EXPECT_TRUE(waitUntil([&] { return bound.bar->progressSlider()->value() > 1000; }));
    bound.bar->grab().save(clips::picturePath("video_control_bar"));
}

TEST(PlaybackControlWidget, HoverShowsTheHoverIconOnlyWhileEnabled)
{
    BoundBar bound;
    QPushButton* replay = bound.bar->replayButton();
    const auto looks = [&] { return replay->grab().toImage(); };
    const QImage normal = looks();
    // Moves the real pointer, because the hover look depends on the widget being under the mouse.
    // The pointer stays there to the end, so the last check shows that disabling alone brings the
    // normal icon back.
    QCursor::setPos(replay->mapToGlobal(replay->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return replay->underMouse(); }));
    EXPECT_TRUE(waitUntil([&] { return looks() != normal; }));

    bound.bar->setContentActive(false);
    EXPECT_FALSE(replay->isEnabled());
    EXPECT_EQ(looks(), normal);
}
