#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QSlider;

namespace lumiaro::media {

class MediaPlaybackController;
class PlaybackIconButton;
class PlaybackPlayButton;
class PlaybackProgressSlider;

/// The painted control bar of the video players: play or pause (a spinner while loading), a
/// progress slider that seeks on release, mute and replay, all sized by one scale factor. It
/// drives a controller it does not own. GUI thread only.
class PlaybackControlWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale WRITE setScale)
public:
    static constexpr int kSliderRange = 10000;

    explicit PlaybackControlWidget(QWidget* parent = nullptr);
    ~PlaybackControlWidget() override;

    /// Binds the bar to `controller`, or unbinds it with none; a destroyed controller unbinds it.
    void setController(MediaPlaybackController* controller);
    MediaPlaybackController* controller() const { return m_controller; }

    /// The owner says whether a video is loaded; without one the bar is disabled and at 0.
    void setContentActive(bool active);
    /// Shows the spinner in place of the play button.
    void setLoading(bool on);
    bool isLoading() const { return m_loading; }
    /// Ignored unless finite and positive.
    void setScale(double scale);
    double scale() const { return m_scale; }

    QPushButton* playButton() const;
    QSlider* progressSlider() const;
    QPushButton* volumeButton() const;
    QPushButton* replayButton() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void resetProgress();

protected:
    bool event(QEvent* event) override;

private:
    void updateEnabledState(bool forceIcons);
    void syncProgress();
    void seekToSlider();
    void toggleMute();
    void updateIcons(bool force);

    QPointer<MediaPlaybackController> m_controller;
    QList<QMetaObject::Connection> m_connections;
    QHBoxLayout* m_layout;
    PlaybackPlayButton* m_playButton;
    PlaybackProgressSlider* m_progressSlider;
    PlaybackIconButton* m_volumeButton;
    PlaybackIconButton* m_replayButton;
    double m_scale = 1.0;
    bool m_contentActive = true;
    bool m_loading = false;
    bool m_iconsInitialized = false;
    bool m_lastPlaying = false;
    bool m_lastMuted = false;
};

}
