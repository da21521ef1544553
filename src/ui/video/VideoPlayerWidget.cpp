/*
 * Plays one video at a time, with a painted surface above a control bar and a status line.
 * Starting a video first resets everything under a new generation number, then gives the player a
 * fresh sink and the source. Frames, positions, statuses and state changes feed a few flags, and
 * the loading display is derived from these in one place. Signals sent midway can lead to another
 * start, so the long steps check a guard on the generation and give up when it no longer holds. A
 * fatal error returns the widget to its empty state.
 */
#include "ui/video/VideoPlayerWidget.h"

#include "ui/style/Palette.h"
#include "ui/video/GenerationGuard.h"
#include "ui/video/MediaPlaybackController.h"
#include "ui/video/PlaybackControlWidget.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace lumiaro::media {

/// Paints the current frame letterboxed on black, straight from the frame.
class VideoFrameSurface : public QWidget {
public:
    using QWidget::QWidget;

    // The frame to paint; an invalid one leaves the surface black. Whoever changes it must call
    // `update()`.
    QVideoFrame frame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The surface is marked as painting itself opaquely, so Qt does not clear it first.
        // Without this fill, old pixels would stay where no picture is drawn.
        painter.fillRect(rect(), Palette::kBlack);
        if (!frame.isValid())
            return;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QVideoFrame::PaintOptions options{Palette::kBlack, Qt::KeepAspectRatio, {}};
        // The picture keeps its proportions: a 1920x1080 frame on an 800x800 surface is drawn at
        // 800x450, with 175 pixels of black above and below.
        frame.paint(&painter, QRectF(rect()), options);
    }
};

VideoPlayerWidget::VideoPlayerWidget(QWidget* parent)
    : QWidget(parent)
    , m_controller(new MediaPlaybackController(this))
    , m_surface(new VideoFrameSurface(this))
    , m_videoSink(new QVideoSink(this))
    , m_statusLabel(new QLabel(this))
    , m_controls(new PlaybackControlWidget(this))
    , m_stallTimer(new QTimer(this))
{
    setAccessibleName(tr("视频播放控件"));
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    // The built-in bar and status line are white, so they sit on the video's own black.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Palette::kBlack);
    dark.setColor(QPalette::WindowText, Palette::kWhite);
    setPalette(dark);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_stallTimer->setSingleShot(true);
    m_stallTimer->setInterval(kStallMs);
    connect(m_stallTimer, &QTimer::timeout, this, &VideoPlayerWidget::onStallTimeout);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_surface->setAttribute(Qt::WA_OpaquePaintEvent);
    m_surface->setFocusPolicy(Qt::NoFocus);
    m_surface->setMinimumSize(1, 1);
    m_surface->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_surface->setObjectName("videoFrameSurface");
    layout->addWidget(m_surface, 1);

    m_controls->setController(m_controller);
    layout->addWidget(m_controls);

    m_statusLabel->setText(tr("请选择视频"));
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    layout->addWidget(m_statusLabel);

    connect(m_controller, &MediaPlaybackController::sourceChanged, this,
            &VideoPlayerWidget::clearFrame);
    connect(m_controller, &MediaPlaybackController::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onMediaStatusChanged(status); });
    connect(m_controller, &MediaPlaybackController::playbackStateChanged, this,
            &VideoPlayerWidget::onPlaybackStateChanged);
    connect(m_controller, &MediaPlaybackController::positionChanged, this,
            &VideoPlayerWidget::onPositionChanged);
    // A seek starts the stall interval afresh, so the time before it does not count against the
    // new position.
    connect(m_controller, &MediaPlaybackController::seekRequested, this,
            &VideoPlayerWidget::updateStallTimer);
    connect(m_controller, &MediaPlaybackController::errorOccurred, this,
            &VideoPlayerWidget::onControllerError);

    m_controls->setContentActive(m_contentType == Video);
    setFocusPolicy(Qt::NoFocus);
}

VideoPlayerWidget::~VideoPlayerWidget()
{
    // Makes any call that still holds an older generation give up. The connections are cut before
    // the source is cleared, so that the signals of this clean-up do not reach the slots of a
    // widget being destroyed.
    ++m_generation;
    m_stallTimer->stop();
    m_controller->disconnect(this);
    m_videoSink->disconnect(this);
    clearFrame();
    detachSink();
    m_controller->clearSource();
}

QWidget* VideoPlayerWidget::videoSurface() const
{
    return m_surface;
}

void VideoPlayerWidget::detachSink()
{
    m_controller->player()->setVideoOutput(nullptr);
}

// Returns the generation of this reset, even if a newer one has begun. Say it moves from 4 to 5
// and a slot run by `clearSource` starts another video as 6: this returns 5, so the guard in
// `playUrl` fails and the newer video is left alone.
quint64 VideoPlayerWidget::resetPlayback(ContentType type)
{
    const GenerationGuard guard(this, ++m_generation);
    m_errorText.clear();
    m_stallTimer->stop();
    m_awaitingFrame = m_stalled = false;
    // No real position is -1, so the first report counts as movement even at 0.
    m_lastPosition = -1;
    disconnect(m_frameConnection);
    m_frameConnection = {};
    detachSink();
    if (!guard)
        return guard.noted();
    clearFrame();
    if (!guard)
        return guard.noted();
    m_controller->clearSource();
    if (!guard)
        return guard.noted();
    m_statusLabel->setText(type == Video ? tr("正在加载视频…") : tr("请选择视频"));
    m_controls->resetProgress();
    setContentType(type);
    return guard.noted();
}

bool VideoPlayerWidget::playUrl(const QUrl& url)
{
    const quint64 generation = resetPlayback(Video);
    const GenerationGuard guard(this, generation);
    if (!guard)
        return false;

    // Each video has its own sink, so a late frame from the previous one can be told apart in
    // `onVideoFrame`. The member is switched before the old sink is released, which keeps it
    // pointing at a live sink throughout.
    QVideoSink* previous = m_videoSink;
    auto* sink = new QVideoSink(this);
    m_videoSink = sink;
    previous->deleteLater();
    m_frameConnection = connect(sink, &QVideoSink::videoFrameChanged, this,
                                [this, generation, sink](const QVideoFrame& frame) {
                                    onVideoFrame(generation, sink, frame);
                                });
    m_controller->player()->setVideoSink(sink);
    if (!guard)
        return false;

    const bool ok = m_controller->setSource(url);
    if (!guard)
        return false;
    if (ok) {
        m_awaitingFrame = true;
        updateLoading();
        return guard.holds();
    }
    // The reset emptied `m_errorText`, so a text found here was reported during this start and
    // says more than the general one. If `onControllerError` has already shown it, this second
    // pass does not repeat the content type signal.
    showError(generation, m_errorText.isEmpty() ? tr("无法播放视频") : m_errorText, false);
    return false;
}

void VideoPlayerWidget::onVideoFrame(quint64 generation, const QVideoSink* sink,
                                     const QVideoFrame& frame)
{
    // Drops frames of an earlier video or sink, and the empty frame that `clearFrame` puts into
    // the sink.
    if (generation != m_generation || sink != m_videoSink || m_contentType != Video
        || !frame.isValid())
        return;
    const GenerationGuard guard(this, m_generation);
    const bool first = !m_hasFrame;
    m_hasFrame = true;
    m_surface->frame = frame;
    m_surface->update();
    m_awaitingFrame = m_stalled = false;
    updateStallTimer();
    updateLoading();
    // Told only for the first frame since the last clearing, and last of all, because
    // `updateLoading` also emits and a slot there may have started another video.
    if (first && guard)
        emit videoFrameReady();
}

void VideoPlayerWidget::clearFrame()
{
    m_hasFrame = false;
    m_surface->frame = QVideoFrame();
    m_surface->update();
    m_videoSink->setVideoFrame(QVideoFrame());
}

// False until a first frame has come: that wait is covered by `m_awaitingFrame`, and the stall
// timer deals only with gaps after it.
bool VideoPlayerWidget::framesExpected() const
{
    const QMediaPlayer* player = m_controller->player();
    return m_contentType == Video && m_hasFrame
           && player->playbackState() == QMediaPlayer::PlayingState
           && player->mediaStatus() != QMediaPlayer::EndOfMedia;
}

void VideoPlayerWidget::updateStallTimer()
{
    if (framesExpected()) {
        // Restarts the full interval on every call, so the timer runs out only when neither a
        // frame nor a new position has come for `kStallMs`.
        m_stallTimer->start();
    } else {
        m_stallTimer->stop();
        m_stalled = false;
    }
}

void VideoPlayerWidget::onStallTimeout()
{
    if (!framesExpected())
        return;
    m_stalled = true;
    updateLoading();
}

void VideoPlayerWidget::onPositionChanged(qint64 position)
{
    // A repeated position is no progress and must not hide a stall. A changed one counts like a
    // frame, so a video that plays on with few new frames is not shown as loading.
    if (position == m_lastPosition)
        return;
    m_lastPosition = position;
    if (m_contentType == Video && m_hasFrame
        && m_controller->player()->playbackState() == QMediaPlayer::PlayingState) {
        m_stalled = false;
        updateStallTimer();
        updateLoading();
    }
}

void VideoPlayerWidget::onMediaStatusChanged(int status)
{
    const QMediaPlayer* player = m_controller->player();
    // A status that the player has already left behind is ignored.
    if (m_contentType != Video || status != player->mediaStatus())
        return;
    const bool over = status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia;
    // Ready media gives no frame to wait for when nobody asked it to play, or when it is buffered
    // and has no video track, as with a sound file. The spinner would otherwise never stop.
    const bool noFrameComing =
        m_controller->isMediaReady()
        && (!m_controller->playRequested()
            || (status == QMediaPlayer::BufferedMedia && !player->hasVideo()));
    if (over || noFrameComing)
        m_awaitingFrame = false;
    updateStallTimer();
    m_controls->setContentActive(m_contentType == Video);
    updateLoading();
}

void VideoPlayerWidget::onPlaybackStateChanged()
{
    if (m_contentType != Video)
        return;
    const QMediaPlayer* player = m_controller->player();
    const bool playing = player->playbackState() == QMediaPlayer::PlayingState;
    if (!playing && !m_controller->playRequested() && m_controller->isMediaReady())
        m_awaitingFrame = false;
    // Playback of a file with a picture has begun but nothing is painted yet, so the wait is on
    // again, even if a pause had ended it.
    if (playing && !m_hasFrame && player->hasVideo())
        m_awaitingFrame = true;
    updateStallTimer();
    updateLoading();
}

void VideoPlayerWidget::updateLoading()
{
    const bool loading = m_contentType == Video && (m_awaitingFrame || m_stalled);
    // Emits on a change only, so it can be called after any update of the flags.
    if (loading == m_loadingShown)
        return;
    m_loadingShown = loading;
    // The status line is left alone once the content is no longer a video, and an error text is
    // not cleared either; this keeps the message of `showError` readable.
    if (m_contentType == Video) {
        if (loading)
            m_statusLabel->setText(tr("正在加载视频…"));
        else if (m_errorText.isEmpty())
            m_statusLabel->clear();
    }
    emit loadingChanged(loading);
}

void VideoPlayerWidget::onControllerError(const QString& message)
{
    if (m_contentType != Video)
        return;
    const QMediaPlayer* player = m_controller->player();
    // An error of the player, or one that leaves it without a source, ends the playback. For
    // anything else the message is shown and the video stays loaded.
    if (player->error() != QMediaPlayer::NoError || player->source().isEmpty()) {
        showError(m_generation, message, true);
        return;
    }
    m_errorText = message;
    m_statusLabel->setText(message);
    emit errorOccurred(message);
}

void VideoPlayerWidget::showError(quint64 generation, const QString& text, bool withSignal)
{
    if (generation != m_generation)
        return;
    const GenerationGuard guard(this, m_generation);
    disconnect(m_frameConnection);
    m_frameConnection = {};
    detachSink();
    if (!guard)
        return;
    clearFrame();
    if (!guard)
        return;
    m_controller->clearSource();
    if (!guard)
        return;

    // Set after `clearSource`, whose signals run this widget's handlers and could change the
    // status line, and before `updateLoading`, which looks at the text and the content type.
    m_errorText = text;
    m_statusLabel->setText(text);
    m_stallTimer->stop();
    m_awaitingFrame = m_stalled = false;
    m_lastPosition = -1;
    const ContentType old = m_contentType;
    m_contentType = Empty;
    m_controls->setContentActive(false);
    updateLoading();
    if (old != Empty)
        emit contentTypeChanged(Empty);
    // A slot of `contentTypeChanged` may have started another video; the guard then holds back an
    // error that no longer concerns it.
    if (withSignal && guard)
        emit errorOccurred(text);
}

void VideoPlayerWidget::setContentType(ContentType type)
{
    const bool changed = type != m_contentType;
    m_contentType = type;
    m_controls->setContentActive(type == Video);
    updateLoading();
    // Emitted last, so that slots find the controls and the loading state already in line with the
    // new type.
    if (changed)
        emit contentTypeChanged(type);
}

void VideoPlayerWidget::hideEvent(QHideEvent* event)
{
    // Hiding only pauses; the source and the last frame are kept.
    m_controller->pause();
    QWidget::hideEvent(event);
}

}
