#pragma once

#include <QMetaObject>
#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QTimer;
class QVideoFrame;
class QVideoSink;

namespace lumiaro::media {

class MediaPlaybackController;
class PlaybackControlWidget;
class VideoFrameSurface;

/// An embeddable video player: a surface painting decoded frames, a control bar and a status
/// line over one controller. It shows loading until the first frame and again when frames stop
/// while playing, shows errors in place, and ignores everything of an earlier request. GUI thread
/// only.
class VideoPlayerWidget : public QWidget {
    Q_OBJECT
public:
    enum ContentType { Empty = 0, Video = 1 };
    Q_ENUM(ContentType)

    /// A playing video whose position stands still this long shows as loading.
    static constexpr int kStallMs = 700;

    explicit VideoPlayerWidget(QWidget* parent = nullptr);
    ~VideoPlayerWidget() override;

    /// Starts `url` as a new request; false when it is refused or a slot began another.
    bool playUrl(const QUrl& url);
    /// Ends the current request and shows the empty or loading state; returns the new request.
    quint64 resetPlayback(ContentType type);

    MediaPlaybackController* controller() const { return m_controller; }
    PlaybackControlWidget* controlBar() const { return m_controls; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QWidget* videoSurface() const;
    ContentType contentType() const { return m_contentType; }
    bool isLoading() const { return m_loadingShown; }

signals:
    void contentTypeChanged(lumiaro::media::VideoPlayerWidget::ContentType type);
    void videoFrameReady();
    void loadingChanged(bool loading);
    void errorOccurred(const QString& message);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void onVideoFrame(quint64 generation, const QVideoSink* sink, const QVideoFrame& frame);
    void clearFrame();
    void detachSink();
    bool framesExpected() const;
    void updateStallTimer();
    void onStallTimeout();
    void onPositionChanged(qint64 position);
    void onMediaStatusChanged(int status);
    void onPlaybackStateChanged();
    void updateLoading();
    void onControllerError(const QString& message);
    void showError(quint64 generation, const QString& text, bool withSignal);
    void setContentType(ContentType type);

    MediaPlaybackController* m_controller;
    VideoFrameSurface* m_surface;
    QVideoSink* m_videoSink;
    QMetaObject::Connection m_frameConnection;
    QLabel* m_statusLabel;
    PlaybackControlWidget* m_controls;
    QTimer* m_stallTimer;
    quint64 m_generation = 0;
    qint64 m_lastPosition = -1;
    bool m_hasFrame = false;
    bool m_awaitingFrame = false;
    bool m_stalled = false;
    bool m_loadingShown = false;
    QString m_errorText;
    ContentType m_contentType = Empty;
};

}
