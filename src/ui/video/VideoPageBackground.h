#pragma once

#include "ui/page/PageBackgroundWidget.h"

#include <QPointer>
#include <QString>

class QTimer;

namespace lumiaro {

class BackgroundVideoController;
class VideoBackgroundView;

/// A page background that can put a looping video under the page's content in place of its
/// picture. The video layer shows only once playback has run for a moment, and every failure of
/// the video falls back to the picture, without a word to the user. GUI thread.
class VideoPageBackground : public PageBackgroundWidget {
    Q_OBJECT

public:
    /// How long playback runs before the video layer covers the picture.
    static constexpr int kShowDelayMs = 250;

    explicit VideoPageBackground(QWidget* parent);
    ~VideoPageBackground() override;

    /// An address, a local path or a ":/" resource; empty removes the video. A source that has
    /// failed is not tried again until the source changes.
    void setBackgroundVideo(const QString& source);
    const QString& backgroundVideo() const { return m_videoSource; }
    bool videoShown() const { return m_videoShown; }
    /// The view that carries the video; null before the first video and after a drop.
    VideoBackgroundView* videoView() const;
    BackgroundVideoController* videoController() const { return m_videoController; }
    /// The player holds the video, so that it can be paused and resumed.
    bool videoPlayerReady() const;
    /// Pauses the video where it is; it does not start again on its own, not even once a
    /// download finishes or a new video is set, until `resumeVideo`. The layer keeps the frame
    /// it shows. Also before any video: the first one then waits.
    void pauseVideo();
    /// Plays the video again, unless it has fallen back to the picture.
    void resumeVideo();
    /// Not paused by `pauseVideo`.
    bool videoPlayWanted() const { return m_playWanted; }

signals:
    /// The video layer has just become visible.
    void backgroundVideoReady();
    /// `setBackgroundVideo` was given a video (not an empty source).
    void backgroundVideoSet();

protected:
    bool pictureCovered() const override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ensureVideoView();
    void bindVideoOutput();
    void onVideoQmlReady();
    void scheduleShowVideoLayer();
    void showVideoLayer();
    void hideVideoLayer();
    void onVideoPlaybackFailed();
    void dropVideoLayer(const QString& reason);

    BackgroundVideoController* m_videoController = nullptr;
    QString m_videoSource;
    QPointer<VideoBackgroundView> m_videoView;
    bool m_videoShown = false;
    bool m_playWanted = true;
    QTimer* m_showTimer = nullptr;
};

}
