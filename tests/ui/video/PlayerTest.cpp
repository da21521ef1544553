/*
 * Runs a shown VideoPlayerWidget through loading, playing, seeking, failing and being hidden, and
 * checks what its user sees: the status text, the loading state, the controls and the pixels of
 * the video surface. Requests go in through playUrl, while the tests read the underlying
 * QMediaPlayer to learn when the media has got far enough. The spies count how often each request
 * announces its first frame, its loading state and its errors.
 */
#include "Clips.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoSink>

using lumiaro::media::MediaPlaybackController;
using lumiaro::media::VideoPlayerWidget;
using test::waitUntil;

namespace {

struct Shown {
    VideoPlayerWidget player;
    // Reached through the player's own controller, so it must stay declared after the player.
    QMediaPlayer& media = *player.controller()->player();

    Shown()
    {
        player.resize(480, 420);
        player.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&player));
    }

    // Grabs what the surface has drawn, so the tests judge the visible picture and not just the
    // player's position.
    QImage surface() const { return player.videoSurface()->grab().toImage(); }
};

}

TEST(VideoPlayerWidget, ARealVideoPlaysSeeksAndShowsItsFrames)
{
    Shown shown;
    // All three spies are in place before playUrl, because loading and content type already change
    // within that call.
    QSignalSpy loading(&shown.player, &VideoPlayerWidget::loadingChanged);
    QSignalSpy firstFrames(&shown.player, &VideoPlayerWidget::videoFrameReady);
    QSignalSpy types(&shown.player, &VideoPlayerWidget::contentTypeChanged);

    ASSERT_TRUE(shown.player.playUrl(clips::countdown()));
    EXPECT_EQ(shown.player.contentType(), VideoPlayerWidget::Video);
    EXPECT_TRUE(shown.player.isLoading());
    EXPECT_EQ(shown.player.statusLabel()->text(), VideoPlayerWidget::tr("正在加载视频…"));
    ASSERT_EQ(types.count(), 1);

    ASSERT_TRUE(waitUntil([&] { return firstFrames.count() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !shown.player.isLoading(); }));
    // At least two, a first true and a last false; loading may come and go in between when
    // playback stalls.
    ASSERT_GE(loading.count(), 2);
    EXPECT_TRUE(loading.first().first().toBool());
    EXPECT_FALSE(loading.last().first().toBool());
    EXPECT_TRUE(shown.player.statusLabel()->text().isEmpty());

    ASSERT_TRUE(waitUntil([&] { return shown.media.position() > 300; }));
    const QImage early = shown.surface();
    // A blank or plain surface has very few colours, so more than 50 means that a picture was
    // drawn.
    EXPECT_GT(clips::colourCount(early), 50) << "a blank frame";
    early.save(clips::picturePath("video_player_playing"));

    shown.player.controller()->seek(2500);
    ASSERT_TRUE(waitUntil([&] { return shown.media.position() >= 2500; }));
    // The surface shows the new place once a frame from there is drawn.
    QImage late;
    // Position alone is not enough, as the player can report the new place while the old frame is
    // still showing. The grab has to differ from the early one and hold a picture.
    EXPECT_TRUE(waitUntil([&] {
        late = shown.surface();
        return late != early && clips::colourCount(late) > 50;
    }));
    late.save(clips::picturePath("video_player_seeked"));
    shown.player.grab().save(clips::picturePath("video_player_widget"));
    // A seek brings new frames but is no new request, so the first frame is not announced again.
    EXPECT_EQ(firstFrames.count(), 1);

    // The letterbox keeps the 4:3 picture whole on the wider surface.
    shown.player.resize(640, 300);
    QImage wide;
    // On a surface 640 wide and 300 high, a 4:3 picture is at most 400 wide, which leaves bars of
    // 120 at either side. The pixel at x = 2 must therefore be black, while the middle belongs to
    // the picture.
    EXPECT_TRUE(waitUntil([&] {
        wide = shown.surface();
        return QColor(wide.pixel(2, wide.height() / 2)) == QColor(Qt::black);
    }));
    EXPECT_EQ(QColor(wide.pixel(2, wide.height() / 2)), QColor(Qt::black));
    EXPECT_NE(QColor(wide.pixel(wide.width() / 2, wide.height() / 2)), QColor(Qt::black));
}

TEST(VideoPlayerWidget, ASecondRequestIgnoresTheFramesOfTheFirst)
{
    Shown shown;
    QSignalSpy firstFrames(&shown.player, &VideoPlayerWidget::videoFrameReady);
    ASSERT_TRUE(shown.player.playUrl(clips::countdown()));
    // No events run between the two requests, so the second replaces the first before any of its
    // frames can arrive.
    ASSERT_TRUE(shown.player.playUrl(clips::countdown()));
    ASSERT_TRUE(waitUntil([&] { return firstFrames.count() == 1; }));
    QTest::qWait(300); // Time for the first request's frame, which must not be announced.
    EXPECT_EQ(firstFrames.count(), 1);
    // The sink of the first request has to be destroyed as well, or every new request would leave
    // one behind.
    EXPECT_TRUE(waitUntil([&] { return shown.player.findChildren<QVideoSink*>().size() == 1; }));
}

TEST(VideoPlayerWidget, AnAudioOnlyFileEndsLoadingWithoutAFrame)
{
    Shown shown;
    QSignalSpy firstFrames(&shown.player, &VideoPlayerWidget::videoFrameReady);
    ASSERT_TRUE(shown.player.playUrl(clips::tone()));
    EXPECT_TRUE(shown.player.isLoading());
    // No frame will ever come, so loading has to end on the state of the playback instead.
    ASSERT_TRUE(waitUntil([&] { return !shown.player.isLoading(); }));
    EXPECT_EQ(firstFrames.count(), 0);
    EXPECT_EQ(shown.player.contentType(), VideoPlayerWidget::Video);
}

TEST(VideoPlayerWidget, PausingWhileLoadingEndsTheLoadingState)
{
    Shown shown;
    ASSERT_TRUE(shown.player.playUrl(clips::countdown()));
    shown.player.controller()->togglePlayback();
    EXPECT_FALSE(shown.player.controller()->playRequested());
    EXPECT_TRUE(waitUntil([&] { return !shown.player.isLoading(); }));
    // Waits beyond the stall limit: a paused clip does not advance either, and that must not be
    // taken for a stall and bring the loading state back.
    test::runEventsFor(std::chrono::milliseconds(VideoPlayerWidget::kStallMs + 200));
    EXPECT_FALSE(shown.player.isLoading());
    EXPECT_NE(shown.media.playbackState(), QMediaPlayer::PlayingState);
}

TEST(VideoPlayerWidget, RefusedAndBrokenVideosShowTheirErrorAndEndEmpty)
{
    QTemporaryDir folder;
    const QString broken = folder.filePath("broken.mp4");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file exists and can be read, so playUrl accepts it; the failure comes only when the
        // player tries to load its 64 KiB of one repeated byte.
        file.write(QByteArray(64 * 1024, '\x5a'));
    }
    const struct {
        QUrl url;
        bool refused;
    } cases[] = {
        {QUrl("ftp://127.0.0.1/clip.mp4"), true},
        {QUrl::fromLocalFile(folder.filePath("missing.mp4")), true},
        {QUrl::fromLocalFile(broken), false},
    };
    // One widget for all the cases, so each request also shows that the failure before it left the
    // player usable.
    Shown shown;
    for (const auto& [url, refused] : cases) {
        SCOPED_TRACE(url.toString().toStdString());
        QSignalSpy errors(&shown.player, &VideoPlayerWidget::errorOccurred);
        QSignalSpy types(&shown.player, &VideoPlayerWidget::contentTypeChanged);
        EXPECT_EQ(shown.player.playUrl(url), !refused);
        // Covers both kinds of failure: a refused address has reported its error by the time
        // playUrl returns, the broken file reports it later.
        ASSERT_TRUE(waitUntil([&] { return errors.count() > 0; }));
        EXPECT_EQ(errors.count(), 1);
        EXPECT_EQ(shown.player.contentType(), VideoPlayerWidget::Empty);
        // Only the last change counts, since the broken file may pass through Video before it ends
        // as Empty.
        EXPECT_EQ(types.last().first().value<VideoPlayerWidget::ContentType>(),
                  VideoPlayerWidget::Empty);
        EXPECT_EQ(shown.player.statusLabel()->text(), errors.first().first().toString());
        EXPECT_FALSE(shown.player.isLoading());
        EXPECT_TRUE(shown.media.source().isEmpty());
        EXPECT_FALSE(shown.player.controlBar()->playButton()->isEnabled());
    }
}

TEST(VideoPlayerWidget, HidingPausesAndResetShowsThePlaceholder)
{
    Shown shown;
    ASSERT_TRUE(shown.player.playUrl(clips::countdown()));
    ASSERT_TRUE(
        waitUntil([&] { return shown.media.playbackState() == QMediaPlayer::PlayingState; }));
    shown.player.hide();
    // Hiding takes back the wish to play within the call, while the player reaches its paused
    // state in its own time.
    EXPECT_FALSE(shown.player.controller()->playRequested());
    EXPECT_TRUE(
        waitUntil([&] { return shown.media.playbackState() == QMediaPlayer::PausedState; }));

    // Created after the hide, so that it counts only what the reset and the late error bring.
    QSignalSpy errors(&shown.player, &VideoPlayerWidget::errorOccurred);
    shown.player.resetPlayback(VideoPlayerWidget::Empty);
    EXPECT_EQ(shown.player.statusLabel()->text(), VideoPlayerWidget::tr("请选择视频"));
    EXPECT_TRUE(shown.media.source().isEmpty());
    // An error with no request running is nobody's.
    emit shown.player.controller()->errorOccurred("late");
    EXPECT_EQ(errors.count(), 0);
    EXPECT_EQ(shown.player.statusLabel()->text(), VideoPlayerWidget::tr("请选择视频"));
}
