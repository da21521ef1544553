#pragma once

class QCheckBox;
class QPushButton;
class QRect;
class QWidget;

namespace lumiaro {

namespace media {
class MediaPlaybackController;
class PlaybackControlWidget;
}
class PlayMediaUrlService;
class StrategyAutoWakeSwitch;
class VideoControlOverlay;
struct StrategyBarsShown;

/// The strategy window's two bars, each a window of its own over the strategy window: the bottom
/// bar along its bottom edge with the playback controls, a separator and the automatic-opening
/// switch, and the action bar at its top-right corner with the drag handle and the close button.
/// Both start hidden.
class StrategyBars {
public:
    /// Both bars belong to `window`; the controls drive `controller` and the switch turns the
    /// setting of `media` over, which both outlive the bars.
    StrategyBars(QWidget& window, media::MediaPlaybackController* controller,
                 PlayMediaUrlService& media);

    VideoControlOverlay* bottomBar() const { return m_bottomBar; }
    VideoControlOverlay* actionBar() const { return m_actionBar; }
    media::PlaybackControlWidget* controlBar() const { return m_controlBar; }
    QWidget* separator() const { return m_separator; }
    QPushButton* dragButton() const { return m_dragButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QCheckBox* autoWakeCheck() const;

    /// The bars' lengths for the content scale `scale` (window width / 700).
    void applyScale(double scale);
    /// The action bar's lengths and pictures alone, for the content scale `scale`: also when the
    /// bar shows or changes its pixel ratio, which the window's own need not follow.
    void applyActionScale(double scale);
    /// Over `window`, the strategy window's global rectangle, the bars that `shown` holds show
    /// and the others hide; the controls and their separator take their place only over a video.
    /// The bottom bar's lower corners get `bottomRadius`.
    void place(const QRect& window, const StrategyBarsShown& shown, bool video,
               double bottomRadius);
    /// Whether the controls follow a video; without one they show no progress.
    void showVideo(bool video);
    /// No content: the controls rest and show no progress, and the bottom bar goes.
    void clear();
    void hide();

private:
    void buildBottomBar(media::MediaPlaybackController* controller, PlayMediaUrlService& media);
    void buildActionBar();

    QWidget& m_window;
    VideoControlOverlay* m_bottomBar = nullptr;
    media::PlaybackControlWidget* m_controlBar = nullptr;
    QWidget* m_separator = nullptr;
    StrategyAutoWakeSwitch* m_autoWake = nullptr;
    VideoControlOverlay* m_actionBar = nullptr;
    QPushButton* m_dragButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}
