/*
 * Drives the video preview dialog over a real, exposed window and checks its geometry, controls,
 * failures, backdrop colours and closing. Most cases build a Preview, which shows a Page and opens
 * the dialog on it, then reach the media player through the dialog's player and controller.
 * Loading and playback move on while the event loop runs, so the cases check at once what changes
 * at once and use waitUntil for the rest. The mouse cursor is shared state: Page parks it outside
 * the panel, and cases that need hovering move it themselves.
 */
#include "Clips.h"
#include "support/LogCapture.h"
#include "support/server/Vouching.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"
#include "ui/video/VideoPlayerWidget.h"
#include "ui/video/VideoPreviewDialog.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using lumiaro::media::VideoPlayerWidget;
using test::waitUntil;

namespace {

/// A page to preview over: light on the left half, dark on the right, like a chat beside a
/// character scene.
class Page : public QWidget {
public:
    // The window is exposed before anything opens over it, and the cursor waits at (5, 5), outside
    // the panel, which starts at (150, 100) on this 1000 by 600 page. A cursor resting over the
    // panel would keep the bar shown.
    Page()
    {
        resize(1000, 600);
        show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(this));
        QCursor::setPos(mapToGlobal(QPoint(5, 5)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width() / 2, height()), QColor("#f4f0fc"));
        painter.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor("#2c2745"));
    }
};

// Opens a preview over a page of its own. The dialog is a child of the page and goes with it at
// the end of a case; current becomes null by itself once the dialog is deleted, while the plain
// pointers do not.
struct Preview {
    Page page;
    QPointer<VideoPreviewDialog> current;
    VideoPreviewDialog* dialog = nullptr;
    QMediaPlayer* media = nullptr;

    explicit Preview(const QString& address = clips::countdown().toString())
    {
        dialog = VideoPreviewDialog::preview(current, &page, address);
        if (dialog)
            media = dialog->player()->controller()->player();
    }

    QWidget* surface() const { return dialog->player()->videoSurface(); }
    QPoint surfacePoint() const { return surface()->rect().center() - QPoint(0, 40); }

    // True once the layers agree: the widget shows video and has finished loading, the controller
    // has its media, and the backend reports playing. A pause makes it false again.
    bool playing() const
    {
        return dialog->player()->contentType() == VideoPlayerWidget::Video
               && dialog->player()->controller()->isMediaReady() && !dialog->player()->isLoading()
               && media->playbackState() == QMediaPlayer::PlayingState;
    }
};

}

TEST(VideoPreviewDialog, ThePanelKeepsSevenToFourInsideTheDialog)
{
    // The rows fit a panel of 700 by 400 times the smaller of width / 1000 and height / 400. At
    // 1000 by 300 that is min(1, 0.75) = 0.75, so 525 by 300, and the left margin of 237.5 is cut
    // to 237. At 1400 by 900 it is min(1.4, 2.25) = 1.4, so the width decides.
    const struct {
        QSize dialog;
        QRect panel;
        double scale;
    } cases[] = {
        {{1000, 500}, {150, 50, 700, 400}, 1.0},
        {{1000, 300}, {237, 0, 525, 300}, 0.75},
        {{1400, 900}, {210, 170, 980, 560}, 1.4},
    };
    QWidget host;
    // Declared after the host, so it is destroyed first and the host has no child on the stack to
    // delete.
    VideoPreviewDialog dialog(&host);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    for (const auto& [size, panel, scale] : cases) {
        host.resize(size);
        // No event loop turns after the resize, so the dialog has to follow its host within the
        // call.
        EXPECT_EQ(dialog.size(), size);
        EXPECT_EQ(dialog.panel()->geometry(), panel);
        EXPECT_DOUBLE_EQ(dialog.scale(), scale);
    }
}

TEST(VideoPreviewDialog, OnePreviewAtATimeAndNoneForAnEmptyAddress)
{
    Preview preview;
    ASSERT_TRUE(preview.dialog);
    EXPECT_TRUE(preview.dialog->isVisible());
    EXPECT_EQ(VideoPreviewDialog::preview(preview.current, &preview.page, "file:///x.mp4"),
              preview.dialog);
    EXPECT_EQ(preview.page.findChildren<VideoPreviewDialog*>().size(), 1);
    QPointer<VideoPreviewDialog> none;
    EXPECT_EQ(VideoPreviewDialog::preview(none, &preview.page, ""), nullptr);
    EXPECT_TRUE(none.isNull());
}

TEST(VideoPreviewDialog, PlaysWithABarWhileLoadingOrHoveredThatGoesAfterThePointerLeaves)
{
    Preview preview;
    VideoPreviewDialog& dialog = *preview.dialog;
    // The spinner outlasts the player's loading state.
    std::optional<bool> spinningWhenLoaded;
    QObject::connect(dialog.player(), &VideoPlayerWidget::loadingChanged, [&](bool loading) {
        if (!loading && !spinningWhenLoaded)
            spinningWhenLoaded = dialog.controls()->isLoading();
    });
    EXPECT_TRUE(dialog.controls()->isLoading());
    EXPECT_TRUE(dialog.bottomBar()->isVisible());
    EXPECT_TRUE(dialog.closeButton()->isVisible());

    ASSERT_TRUE(waitUntil([&] { return preview.playing(); }));
    // An optional that was never set differs from true as well, so this also fails if the end of
    // loading was not signalled.
    EXPECT_EQ(spinningWhenLoaded, true);
    ASSERT_TRUE(waitUntil([&] { return !dialog.controls()->isLoading(); }));
    // The pointer is beside the panel, so the bar goes once loading is over.
    ASSERT_TRUE(waitUntil([&] { return !dialog.bottomBar()->isVisible(); }));
    EXPECT_FALSE(dialog.closeButton()->isVisible());

    QCursor::setPos(dialog.panel()->mapToGlobal(dialog.panel()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return dialog.bottomBar()->isVisible(); }));
    EXPECT_TRUE(dialog.closeButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return preview.media->position() > 1000; }));
    const QImage shown = dialog.grab().toImage();
    preview.page.grab().save(clips::picturePath("video_preview_hovered"));
    const QRect bar(dialog.bottomBar()->mapTo(&dialog, QPoint()), dialog.bottomBar()->size());
    EXPECT_GT(clips::colourCount(shown, bar), 20) << "an empty control bar";
    EXPECT_GT(clips::colourCount(shown, dialog.panel()->geometry()), 100) << "a blank video";

    QCursor::setPos(preview.page.mapToGlobal(QPoint(5, 5)));
    ASSERT_TRUE(waitUntil([&] { return !dialog.bottomBar()->isVisible(); }));
    EXPECT_FALSE(dialog.closeButton()->isVisible());
}

TEST(VideoPreviewDialog, AClickOnThePictureTogglesPlaybackAndADragDoesNot)
{
    Preview preview;
    ASSERT_TRUE(waitUntil([&] { return preview.playing(); }));
    QWidget* surface = preview.surface();
    const QPoint at = preview.surfacePoint();

    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QTest::mouseMove(surface, at + QPoint(1, 1));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at + QPoint(1, 1));
    // The request flips during the release; the backend's state follows later and is waited for.
    EXPECT_FALSE(preview.dialog->player()->controller()->playRequested());
    ASSERT_TRUE(
        waitUntil([&] { return preview.media->playbackState() == QMediaPlayer::PausedState; }));

    const QPoint far = at + QPoint(QApplication::startDragDistance() + 10, 0);
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    QTest::mouseMove(surface, far);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, far);
    EXPECT_EQ(preview.media->playbackState(), QMediaPlayer::PausedState);
    EXPECT_TRUE(preview.dialog->isVisible()) << "a click on the panel closed the preview";

    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    EXPECT_TRUE(
        waitUntil([&] { return preview.media->playbackState() == QMediaPlayer::PlayingState; }));
}

TEST(VideoPreviewDialog, APressWhileLoadingDoesNothing)
{
    Preview preview;
    // Nothing has run the event loop since the dialog opened, so the click below lands before the
    // media is ready.
    ASSERT_FALSE(preview.dialog->player()->controller()->isMediaReady());
    QTest::mouseClick(preview.surface(), Qt::LeftButton, {}, preview.surfacePoint());
    // A click that toggled here would have withdrawn the request, and the video would load without
    // starting.
    EXPECT_TRUE(preview.dialog->player()->controller()->playRequested());
    EXPECT_TRUE(waitUntil([&] { return preview.playing(); }));
}

TEST(VideoPreviewDialog, AFailureOffersARetryThatPlaysOnceTheVideoIsThere)
{
    QTemporaryDir folder;
    // The file does not exist yet: opening fails now, and the copy made later at this path lets
    // the same address succeed.
    const QString path = folder.filePath("later.mp4");
    testing_support::LogCapture log;
    Preview preview(QUrl::fromLocalFile(path).toString());
    VideoPreviewDialog& dialog = *preview.dialog;

    ASSERT_TRUE(waitUntil([&] { return dialog.errorLabel()->isVisible(); }));
    EXPECT_EQ(dialog.errorLabel()->text(), VideoPreviewDialog::tr("视频加载失败，点击重试"));
    EXPECT_FALSE(dialog.bottomBar()->isVisible());
    EXPECT_FALSE(dialog.controls()->playButton()->isEnabled());
    EXPECT_FALSE(dialog.controls()->isLoading());
    EXPECT_EQ(log.count("playback error: "), 1);
    preview.page.grab().save(clips::picturePath("video_preview_failed"));

    // Over the panel the close button is at hand, the bar is not.
    QCursor::setPos(dialog.panel()->mapToGlobal(dialog.panel()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return dialog.closeButton()->isVisible(); }));
    EXPECT_FALSE(dialog.bottomBar()->isVisible());

    ASSERT_TRUE(QFile::copy(clips::countdownPath(), path));
    QTest::mouseClick(dialog.errorLabel(), Qt::LeftButton);
    EXPECT_EQ(log.count("retry video: "), 1);
    EXPECT_FALSE(dialog.errorLabel()->isVisible());
    EXPECT_TRUE(waitUntil([&] { return preview.playing(); }));
}

TEST(VideoPreviewDialog, AVideoFromAServerNobodyVouchesForFailsAndPlaysOnceServicesVouch)
{
    test::LocalServer server;
    const QUrl address = clips::hostedCountdown(server);
    test::vouchFor(server, false);
    testing_support::LogCapture log;
    Preview preview(address.toString());
    VideoPreviewDialog& dialog = *preview.dialog;

    ASSERT_TRUE(waitUntil([&] { return dialog.errorLabel()->isVisible(); }));
    EXPECT_EQ(dialog.errorLabel()->text(), VideoPreviewDialog::tr("视频加载失败，点击重试"));
    EXPECT_EQ(log.count("playback error: "), 1);
    // The refusal comes before the media player is given the address, and the server has no
    // request for the file on record.
    EXPECT_TRUE(preview.media->source().isEmpty());
    EXPECT_TRUE(server.record("/files/countdown.mp4").isEmpty());

    test::vouchFor(server, true);
    QTest::mouseClick(dialog.errorLabel(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return preview.playing(); }));
    EXPECT_EQ(preview.media->source(), address);
}

TEST(VideoPreviewDialog, AClickOnTheFailureWithoutAnAddressDoesNothing)
{
    Page page;
    auto* dialog = new VideoPreviewDialog(&page);
    dialog->show();
    testing_support::LogCapture log;
    // An empty address fails within the call, so the label is up without any waiting.
    EXPECT_FALSE(dialog->openVideo(QUrl()));
    ASSERT_TRUE(dialog->errorLabel()->isVisible());
    QTest::mouseClick(dialog->errorLabel(), Qt::LeftButton);
    EXPECT_EQ(log.count("retry video: "), 0);
    EXPECT_TRUE(dialog->errorLabel()->isVisible());
    EXPECT_TRUE(dialog->isVisible());
}

TEST(VideoPreviewDialog, TheCornersTakeTheColourOfTheBackdropBesideThem)
{
    Preview preview;
    VideoPreviewDialog& dialog = *preview.dialog;
    // The first colour is black until the backdrop has been sampled, so its change marks the
    // colours as ready.
    ASSERT_TRUE(waitUntil([&] { return dialog.cornerColors()[0] != QColor(Qt::black); }));
    const auto corners = dialog.cornerColors();
    // The threshold sits between the halves: the dark one, #2c2745, has lightness (69 + 39) / 2 =
    // 54, and the light one, #f4f0fc, has (252 + 240) / 2 = 246. Even indices are the left
    // corners, odd ones the right.
    const auto light = [](const QColor& colour) { return colour.lightness() > 60; };
    EXPECT_TRUE(light(corners[0]));
    EXPECT_FALSE(light(corners[1]));
    EXPECT_TRUE(light(corners[2]));
    EXPECT_FALSE(light(corners[3]));
    EXPECT_EQ(corners[0], corners[2]);

    ASSERT_TRUE(waitUntil([&] { return preview.playing(); }));
    const QImage shot = preview.page.grab().toImage();
    shot.save(clips::picturePath("video_preview_corners"));
    // The outermost corner pixel shows the backdrop, not the video's black.
    const QPoint topLeft = dialog.panel()->geometry().topLeft();
    // The dialog covers the page from its origin, so a point in the dialog is the same point in
    // the page's picture.
    EXPECT_GT(QColor(shot.pixel(topLeft)).lightness(), 60);
    EXPECT_NE(shot.pixel(topLeft + QPoint(20, 20)), shot.pixel(topLeft));
}

TEST(VideoPreviewDialog, EscapeClosesAndHidingPauses)
{
    Preview preview;
    ASSERT_TRUE(waitUntil([&] { return preview.playing(); }));
    preview.dialog->hide();
    EXPECT_FALSE(preview.dialog->player()->controller()->playRequested());
    preview.dialog->show();
    // The scale is min(1000 / 1000, 600 / 400) = 1, so the panel is 700 by 400, centred with
    // margins of 150 and 100.
    EXPECT_EQ(preview.dialog->panel()->geometry(), QRect(150, 100, 700, 400));

    QSignalSpy closed(preview.dialog, &OverlayDialog::closed);
    QTest::keyClick(preview.dialog, Qt::Key_Escape);
    EXPECT_EQ(closed.count(), 1);
    // The closed signal comes during the key press, but the deletion waits for the event loop and
    // then clears the pointer.
    EXPECT_TRUE(waitUntil([&] { return preview.current.isNull(); }));
}

TEST(VideoPreviewDialog, AverageRowColourIsBoundedToTheImage)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(10, 20, 30));
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 2, qRgb(250, 100, 0));
    // A span is cut to the rows that exist and averaged over those. From row 1, 8 rows leave rows
    // 1 and 2: (10 + 250) / 2 = 130, (20 + 100) / 2 = 60, (30 + 0) / 2 = 15. From row -4, 5 rows
    // leave row 0. A span with no row left, like a null image, gives black.
    const struct {
        int first;
        int count;
        QColor mean;
    } cases[] = {
        {0, 2, {10, 20, 30}},  {2, 1, {250, 100, 0}}, {1, 8, {130, 60, 15}},
        {-4, 5, {10, 20, 30}}, {3, 2, {0, 0, 0}},     {1, 0, {0, 0, 0}},
    };
    for (const auto& [first, count, mean] : cases)
        EXPECT_EQ(VideoPreviewDialog::averageRowColor(image, first, count), mean)
            << first << "+" << count;
    EXPECT_EQ(VideoPreviewDialog::averageRowColor(QImage(), 0, 1), QColor(0, 0, 0));
}
