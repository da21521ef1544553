/*
 * Lays a video view over a page's picture while playback runs, and takes it away again when the
 * page hides, the source changes or something fails. Setting a source creates the controller once,
 * gets a view, binds the view's output item to the player and only then hands over the source.
 * When the controller reports that playback started, a short timer runs and its timeout shows the
 * view. If the view or the controller reports the video unavailable, the view is deleted and the
 * picture is what remains.
 */
#include "ui/video/VideoPageBackground.h"

#include "core/log/Log.h"
#include "ui/video/BackgroundVideoController.h"
#include "ui/video/VideoBackgroundView.h"

#include <QMediaPlayer>
#include <QQuickItem>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PageBg";
constexpr const char* kVideoOutputName = "videoOutput";

}

VideoPageBackground::VideoPageBackground(QWidget* parent)
    : PageBackgroundWidget(parent)
{
}

VideoPageBackground::~VideoPageBackground()
{
    // The player must not keep rendering into the view's item while the children go.
    if (m_videoController)
        m_videoController->clearVideoOutput();
}

void VideoPageBackground::setBackgroundVideo(const QString& source)
{
    writeLog(LogInfo, kLogTag, "setBackgroundVideo video='%s'", qUtf8Printable(source));
    // The controller and the view outlive an empty source and serve the next one; only the
    // playback and the layer end.
    if (source.isEmpty()) {
        hideVideoLayer();
        if (m_videoController) {
            if (QMediaPlayer* player = m_videoController->player())
                player->stop();
            m_videoController->setSource(QString());
        }
        m_videoSource.clear();
        update();
        return;
    }
    // A new source hides the layer first, so the last frame of the old video does not stand in for
    // the new one. Giving the same source again leaves a visible layer alone.
    if (source != m_videoSource) {
        hideVideoLayer();
        update();
        m_videoSource = source;
    }
    if (!m_videoController) {
        m_videoController = new BackgroundVideoController(this);
        connect(m_videoController, &BackgroundVideoController::playbackFailed, this,
                &VideoPageBackground::onVideoPlaybackFailed);
        connect(m_videoController, &BackgroundVideoController::playbackUnavailable, this,
                &VideoPageBackground::dropVideoLayer);
        connect(m_videoController, &BackgroundVideoController::playbackStarted, this,
                &VideoPageBackground::scheduleShowVideoLayer);
    }
    // Must come after `m_videoSource` is updated and before the controller gets the source,
    // because the two are compared inside. With a.mp4 failed, asking for a.mp4 again creates no
    // view, while b.mp4 gets one since the controller still holds a.mp4.
    ensureVideoView();
    if (m_videoView)
        bindVideoOutput();
    // A paused background does not start the new video, not even for a moment.
    if (!m_playWanted)
        m_videoController->setActive(false);
    m_videoController->setSource(source);
    if (m_playWanted)
        m_videoController->setActive(true);
    emit backgroundVideoSet();
}

void VideoPageBackground::ensureVideoView()
{
    if (m_videoView)
        return;
    // A video that failed is not given a new view until the source changes.
    if (m_videoController && m_videoController->inFallback()
        && m_videoController->source() == m_videoSource)
        return;
    auto* view = new VideoBackgroundView(this);
    m_videoView = view;
    view->setGeometry(rect());
    // Kept behind the sibling widgets, so the page's content stays on top, and hidden until
    // `showVideoLayer`.
    view->lower();
    view->hide();
    connect(view, &VideoBackgroundView::videoBackgroundUnavailable, this,
            &VideoPageBackground::dropVideoLayer);
    connect(view, &VideoBackgroundView::ready, this, &VideoPageBackground::onVideoQmlReady);
    // The scene loads in the view's constructor, so `ready` may have been emitted before the
    // connection above existed. An output item that is already there tells of that case.
    if (view->videoOutput())
        onVideoQmlReady();
}

// Needs a view and a controller; the caller checks both. Takes the item the view has found or else
// searches the scene's root. With neither, nothing is bound and `onVideoQmlReady` does it later.
void VideoPageBackground::bindVideoOutput()
{
    VideoBackgroundView* view = m_videoView;
    if (QObject* output = view->videoOutput()) {
        m_videoController->setVideoOutput(output);
        view->setRoundedCorners(rounded(), cornerRadius());
        writeLog(LogInfo, kLogTag, "videoOutput bound (path=cached)");
        return;
    }
    QQuickItem* root = view->rootObject();
    if (!root) {
        // Bound once the scene is ready.
        writeLog(LogWarning, kLogTag, "rootObject() is null, QML not ready yet");
        return;
    }
    QObject* output = root->findChild<QObject*>(QString::fromLatin1(kVideoOutputName));
    if (!output) {
        writeLog(LogWarning, kLogTag, "videoOutput NOT found in rootObject (objectName mismatch?)");
        return;
    }
    m_videoController->setVideoOutput(output);
    view->setRoundedCorners(rounded(), cornerRadius());
    writeLog(LogInfo, kLogTag, "videoOutput bound (path=findChild)");
}

void VideoPageBackground::onVideoQmlReady()
{
    if (!m_videoView || !m_videoController || !m_videoView->videoOutput())
        return;
    m_videoController->setVideoOutput(m_videoView->videoOutput());
    m_videoView->setRoundedCorners(rounded(), cornerRadius());
    // With the source removed there is nothing to start, so a scene that gets ready late leaves
    // the player alone.
    if (!m_videoSource.isEmpty())
        m_videoController->setActive(m_playWanted);
    writeLog(LogInfo, kLogTag, "QML ready, videoOutput rebound (waiting for first frame)");
}

void VideoPageBackground::scheduleShowVideoLayer()
{
    if (m_videoShown)
        return;
    if (!m_showTimer) {
        m_showTimer = new QTimer(this);
        m_showTimer->setSingleShot(true);
        connect(m_showTimer, &QTimer::timeout, this, &VideoPageBackground::showVideoLayer);
    }
    // Starting a running timer begins the delay afresh: with starts at 0 and 100 ms, the layer
    // shows at 350 ms, not at 250.
    m_showTimer->start(kShowDelayMs);
}

void VideoPageBackground::showVideoLayer()
{
    // A page that is hidden when the timer fires gets no layer now; `showEvent` schedules it again
    // if the video is still playing.
    if (!m_videoView || !isVisible())
        return;
    m_videoView->show();
    m_videoView->lower();
    m_videoShown = true;
    update();
    writeLog(LogInfo, kLogTag, "video bg view shown, emit backgroundVideoReady");
    emit backgroundVideoReady();
}

void VideoPageBackground::hideVideoLayer()
{
    // A pending show must be cancelled too, or the layer would appear after it was meant to be
    // gone.
    if (m_showTimer)
        m_showTimer->stop();
    if (m_videoShown && m_videoView)
        m_videoView->hide();
    m_videoShown = false;
}

void VideoPageBackground::onVideoPlaybackFailed()
{
    writeLog(LogWarning, kLogTag, "background video failed: source='%s'",
             qUtf8Printable(m_videoSource));
    update();
}

// Can run inside a signal of the view itself, hence `deleteLater`. The pointer is cleared at once,
// so the other methods stop using the view while it waits for deletion, and the player is taken
// off its output item before that item goes.
void VideoPageBackground::dropVideoLayer(const QString& reason)
{
    writeLog(LogWarning, kLogTag, "video unavailable, dropping video layer: %s",
             qUtf8Printable(reason));
    if (VideoBackgroundView* view = m_videoView) {
        view->hide();
        view->deleteLater();
        m_videoView.clear();
    }
    if (m_videoController)
        m_videoController->clearVideoOutput();
    m_videoShown = false;
    update();
}

bool VideoPageBackground::videoPlayerReady() const
{
    return m_videoController && m_videoController->holdsVideo();
}

// The wish is stored even with no controller yet; `setBackgroundVideo` and `onVideoQmlReady` read
// it later.
void VideoPageBackground::pauseVideo()
{
    m_playWanted = false;
    if (m_videoController)
        m_videoController->setActive(false);
}

void VideoPageBackground::resumeVideo()
{
    m_playWanted = true;
    if (m_videoController)
        m_videoController->play();
}

VideoBackgroundView* VideoPageBackground::videoView() const
{
    return m_videoView.data();
}

bool VideoPageBackground::pictureCovered() const
{
    return m_videoView && m_videoShown && m_videoView->isVisible();
}

void VideoPageBackground::resizeEvent(QResizeEvent* event)
{
    PageBackgroundWidget::resizeEvent(event);
    // The view is in no layout, so its size has to follow by hand.
    if (m_videoView)
        m_videoView->setGeometry(rect());
}

void VideoPageBackground::showEvent(QShowEvent* event)
{
    PageBackgroundWidget::showEvent(event);
    if (m_videoShown || !m_videoView || !m_videoController)
        return;
    QMediaPlayer* player = m_videoController->player();
    if (!player)
        return;
    // Playback may have begun or gone on while the page was hidden. `hideEvent` took the layer
    // down, so it comes back through the same delay as the first time.
    if (player->playbackState() == QMediaPlayer::PlayingState) {
        scheduleShowVideoLayer();
    } else if (QVideoSink* sink = player->videoSink()) {
        // No frame of an earlier video may show when this one starts.
        sink->setVideoFrame(QVideoFrame());
    }
}

void VideoPageBackground::hideEvent(QHideEvent* event)
{
    PageBackgroundWidget::hideEvent(event);
    hideVideoLayer();
    update();
}

}
