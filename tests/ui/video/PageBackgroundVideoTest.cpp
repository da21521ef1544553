/*
 * Follows a page background from its still picture to a video layer and back. The layer may cover
 * the picture only once playback has really begun, and it goes when the page is hidden, the source
 * is cleared, or the video or its view fails. Page supplies a shown, rounded background and counts
 * how often the layer becomes visible; the tests wait on that count and then look at the view, its
 * controller and the log.
 */
#include "Clips.h"
#include "support/LogCapture.h"
#include "ui/video/BackgroundVideoController.h"
#include "ui/video/VideoBackgroundView.h"
#include "ui/video/VideoPageBackground.h"

#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using lumiaro::BackgroundVideoController;
using lumiaro::VideoBackgroundView;
using lumiaro::VideoPageBackground;
using test::waitUntil;

namespace {

constexpr int kRadius = 8;

/// The chat page's background: shown, rounded, with a spy on the layer becoming visible.
struct Page {
    VideoPageBackground background{nullptr};
    // Built from the address of the background, so it must stay declared after it. It listens
    // before any video is set, so its count covers every appearance of the layer.
    QSignalSpy ready{&background, &VideoPageBackground::backgroundVideoReady};

    Page()
    {
        background.setRoundedCorners(true, kRadius);
        background.resize(480, 270);
        background.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&background));
    }
};

}

TEST(PageBackgroundVideo, TheLayerCoversThePictureOnlyAfterPlaybackHasStartedAndTakesTheCorners)
{
    Page page;
    VideoPageBackground& background = page.background;
    QList<bool> shownWhenStarted;
    background.setBackgroundVideo(clips::countdownPath());
    ASSERT_TRUE(background.videoController());
    // The controller is available once a video has been set, and no events have run since, so the
    // connection is made in time to record whether the layer was visible when playback started.
    QObject::connect(background.videoController(), &BackgroundVideoController::playbackStarted,
                     [&] { shownWhenStarted.append(background.videoShown()); });
    ASSERT_TRUE(background.videoView());
    EXPECT_FALSE(background.videoView()->isVisible()) << "the picture shows while it loads";

    ASSERT_TRUE(waitUntil([&] { return page.ready.count() == 1; }));
    // The default of true makes the check fail as well when the signal never came and the list is
    // empty.
    EXPECT_EQ(shownWhenStarted.value(0, true), false) << "shown before playback ran a moment";
    EXPECT_TRUE(background.videoShown());
    EXPECT_TRUE(background.videoView()->isVisible());
    EXPECT_EQ(background.videoView()->geometry(), background.rect());
    QQuickItem* scene = background.videoView()->rootObject();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->property("roundedEnabled").toBool());
    EXPECT_EQ(scene->property("cornerRadius").toDouble(), kRadius);

    // Hidden, the layer goes; shown again while the player plays, it comes back once more.
    background.hide();
    EXPECT_FALSE(background.videoShown());
    background.show();
    // The count goes from 1 to 2: the layer is announced again after the hide, with no new source
    // being set.
    ASSERT_TRUE(waitUntil([&] { return page.ready.count() == 2; }));
    EXPECT_TRUE(background.videoView()->isVisible());

    background.setBackgroundVideo(QString());
    EXPECT_FALSE(background.videoShown());
    EXPECT_FALSE(background.videoView()->isVisible());
    // Clearing the source must stop the player too; otherwise it would go on decoding behind the
    // picture.
    EXPECT_NE(background.videoController()->player()->playbackState(), QMediaPlayer::PlayingState);
}

TEST(PageBackgroundVideo, AFailedVideoFallsBackToThePictureAndIsNotRetriedForTheSameSource)
{
    // Declared before the page, so that it catches whatever the page logs from its creation on.
    testing_support::LogCapture log;
    const QTemporaryDir folder;
    const QString broken = clips::brokenFile(folder);
    Page page;
    VideoPageBackground& background = page.background;
    background.setBackgroundVideo(broken);
    ASSERT_TRUE(waitUntil([&] { return background.videoView() == nullptr; }))
        << "the view of a video that fails is dropped";
    EXPECT_EQ(log.count("background video failed: source='" + broken.toStdString() + "'"), 1);
    EXPECT_FALSE(background.videoShown());

    // The failed source is remembered: setting the same path again creates no view, and the check
    // needs no wait because the decision falls within the call.
    background.setBackgroundVideo(broken);
    EXPECT_EQ(background.videoView(), nullptr) << "recreated for a source that failed";
    EXPECT_EQ(page.ready.count(), 0);

    // A view that cannot render gives up its layer too, and the next source gets a new one.
    background.setBackgroundVideo(clips::countdownPath());
    QPointer<VideoBackgroundView> view = background.videoView();
    ASSERT_TRUE(view);
    // Emitted by hand to play the part of a view that cannot render, whatever the machine running
    // the test can do.
    emit view->videoBackgroundUnavailable(QStringLiteral("no GPU"));
    EXPECT_EQ(background.videoView(), nullptr);
    EXPECT_FALSE(background.videoShown());
    // The background forgets the view at once, but the object may live a little longer, as it is
    // still emitting the signal at that point. The QPointer shows that it is destroyed in the end.
    EXPECT_TRUE(waitUntil([&] { return view.isNull(); }));
    EXPECT_EQ(log.count("video unavailable, dropping video layer: no GPU"), 1);
}
