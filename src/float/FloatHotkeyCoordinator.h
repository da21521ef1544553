#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class VyrPopupBall;
class FloatMiniMenuViewModel;

namespace lumiaro {

class FloatAnalyticsReporter;
class HotkeyManager;

/// Turns the desktop-wide hotkeys into the float ball's actions: the play toggle, press-to-talk
/// (press and release) and the voice-call toggle. A call is not started while press-to-talk is
/// held; the user is told which key to let go. GUI thread.
class FloatHotkeyCoordinator : public QObject {
    Q_OBJECT

public:
    /// Whether a push-to-talk capture of the room runs now; may be empty.
    using CaptureCheck = std::function<bool()>;

    /// `keys` are the desktop's hotkeys, which outlive the coordinator.
    FloatHotkeyCoordinator(VyrPopupBall* ball, HotkeyManager& keys, CaptureCheck roomCapturing,
                           QObject* parent);

    /// Hotkey uses are reported there; may be null.
    void setAnalytics(FloatAnalyticsReporter* reporter);
    /// The mini menu's state, which follows press-to-talk and the call key; may answer null.
    void setViewModelGetter(std::function<FloatMiniMenuViewModel*()> getter)
    {
        view_model_getter_ = std::move(getter);
    }

    /// Where the ball comes from while this coordinator has none yet: a hotkey asks it for one.
    void setBallSource(std::function<VyrPopupBall*()> source) { ball_source_ = std::move(source); }
    /// The ball the keys act on, once it is there; its press-to-talk is followed from then on.
    void attachBall(VyrPopupBall* ball);

    void connectSignals();
    bool pressTalkActive() const { return press_talk_active_; }

    /// The text that refuses a call while press-to-talk is held; it names the key of `keys`.
    static QString refusalText(const HotkeyManager& keys);

private:
    void onPlayToggle();
    void onPressVoicePressed();
    void onPressVoiceReleased();
    void onVoiceCall();
    void onKeysStopped();
    void setPressVoiceIcon(bool on);

    FloatMiniMenuViewModel* viewModel() const;
    /// The ball, from the source when there is none yet; null when none can be had.
    VyrPopupBall* ball();

    QPointer<VyrPopupBall> ball_;
    HotkeyManager& keys_;
    bool ball_attached_ = false;
    std::function<VyrPopupBall*()> ball_source_;
    QPointer<FloatAnalyticsReporter> reporter_;
    std::function<FloatMiniMenuViewModel*()> view_model_getter_;
    CaptureCheck room_capturing_;
    bool press_talk_active_ = false;
    /// Press-to-talk was started by its hotkey and its release is still awaited.
    bool hotkey_press_talk_ = false;
};

}
