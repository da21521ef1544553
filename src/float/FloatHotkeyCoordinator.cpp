/*
 * Carries hotkey signals to the ball by emitting the ball's own signals, so a key takes the same
 * path as a click. The mini menu's view model is updated on the way, and analytics hears of a use
 * when a reporter is set. The ball may come late: ball() asks the source for it on the first
 * hotkey. Two flags track press-to-talk: press_talk_active_ follows the ball's signals whoever
 * raised them, while hotkey_press_talk_ marks a press begun by the key.
 */
#include "float/FloatHotkeyCoordinator.h"

#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "ui/toast/ToastWidget.h"

namespace lumiaro {
namespace {

constexpr char kTag[] = "Hotkey";
constexpr int kToastMs = 3000;
/// Shortcut items of the reports.
constexpr int kPlayToggleItem = 1;
constexpr int kPressVoiceItem = 2;
constexpr int kVoiceCallItem = 3;

}

FloatHotkeyCoordinator::FloatHotkeyCoordinator(VyrPopupBall* ball, HotkeyManager& keys,
                                               CaptureCheck roomCapturing, QObject* parent)
    : QObject(parent)
    , ball_(ball)
    , keys_(keys)
    , room_capturing_(std::move(roomCapturing))
{
}

void FloatHotkeyCoordinator::attachBall(VyrPopupBall* ball)
{
    // The constructor stores a ball without connecting it, so the same pointer is turned away only
    // once it has been attached.
    if (!ball || (ball_attached_ && ball_ == ball))
        return;
    ball_ = ball;
    ball_attached_ = true;
    connect(ball, &VyrPopupBall::pressVoicePressed, this, [this] { press_talk_active_ = true; });
    // Whoever ends press-to-talk (its key, the mini menu) ends the one the key started too.
    connect(ball, &VyrPopupBall::pressVoiceReleased, this, [this] {
        press_talk_active_ = false;
        hotkey_press_talk_ = false;
    });
}

// The source is asked only while no ball was ever attached; a null answer leaves that open, and
// the next hotkey asks again. After an attached ball is destroyed the keys do nothing until
// attachBall is given another.
VyrPopupBall* FloatHotkeyCoordinator::ball()
{
    if (!ball_ && !ball_attached_ && ball_source_)
        attachBall(ball_source_());
    return ball_;
}

void FloatHotkeyCoordinator::connectSignals()
{
    // Does nothing when there is no ball yet. Call connectSignals once: the connections below are
    // not unique, so a second call would run each hotkey's action twice.
    attachBall(ball_);
    HotkeyManager& keys = keys_;
    connect(&keys, &HotkeyManager::playToggleHotkeyTriggered, this,
            &FloatHotkeyCoordinator::onPlayToggle);
    connect(&keys, &HotkeyManager::pressVoiceHotkeyPressed, this,
            &FloatHotkeyCoordinator::onPressVoicePressed);
    connect(&keys, &HotkeyManager::pressVoiceHotkeyReleased, this,
            &FloatHotkeyCoordinator::onPressVoiceReleased);
    connect(&keys, &HotkeyManager::voiceCallHotkeyTriggered, this,
            &FloatHotkeyCoordinator::onVoiceCall);
    connect(&keys, &HotkeyManager::stopped, this, &FloatHotkeyCoordinator::onKeysStopped);
    writeLog(LogInfo, kTag, "全局热键信号已连接到悬浮球");
}

QString FloatHotkeyCoordinator::refusalText(const HotkeyManager& keys)
{
    // The text names the key as it is bound now: with F11 it asks to let go of F11. An unbound key
    // gives an empty string, and the text without a key is used.
    const QString key = keys.binding(HotkeyId::PressVoice).toString(QKeySequence::NativeText);
    return key.isEmpty() ? QString::fromUtf8("按键对话进行中，请先松开后再重试")
                         : QString::fromUtf8("按键对话进行中，请先松开%1后再重试").arg(key);
}

void FloatHotkeyCoordinator::setAnalytics(FloatAnalyticsReporter* reporter)
{
    reporter_ = reporter;
}

FloatMiniMenuViewModel* FloatHotkeyCoordinator::viewModel() const
{
    return view_model_getter_ ? view_model_getter_() : nullptr;
}

void FloatHotkeyCoordinator::onPlayToggle()
{
    guarded(kTag, "onPlayToggle: 异常", [&] {
        if (!ball())
            return;
        if (reporter_)
            reporter_->clickShortcut(kPlayToggleItem);
        emit ball_->playToggleByHotkey();
    });
}

void FloatHotkeyCoordinator::setPressVoiceIcon(bool on)
{
    ball_->showPressVoice(on);
}

void FloatHotkeyCoordinator::onPressVoicePressed()
{
    guarded(kTag, "onPressVoicePressed: 异常", [&] {
        if (!ball())
            return;
        if (reporter_)
            reporter_->clickShortcut(kPressVoiceItem);
        setPressVoiceIcon(true);
        // The shown call state follows the key only in press-to-talk mode; in another mode it is
        // left as it is.
        if (FloatMiniMenuViewModel* vm = viewModel();
            vm && vm->dialogMode() == DialogMode::kKeypressTalk)
            vm->onCallStateChanged(CallState::Active);
        writeLog(LogInfo, kTag, "F11 按下: 开麦对话开始");
        // Set before the signal: if a receiver ends press-to-talk at once, the slot from
        // attachBall clears the flag, and setting it afterwards would leave it stuck on.
        hotkey_press_talk_ = true;
        emit ball_->pressVoicePressed();
    });
}

void FloatHotkeyCoordinator::onPressVoiceReleased()
{
    guarded(kTag, "onPressVoiceReleased: 异常", [&] {
        // Cleared before the ball is looked for, so a missing ball cannot leave a release awaited.
        hotkey_press_talk_ = false;
        if (!ball())
            return;
        setPressVoiceIcon(false);
        if (FloatMiniMenuViewModel* vm = viewModel();
            vm && vm->dialogMode() == DialogMode::kKeypressTalk)
            vm->onCallStateChanged(CallState::Idle);
        writeLog(LogInfo, kTag, "F11 松开: 开麦对话结束");
        emit ball_->pressVoiceReleased();
    });
}

// A press begun in the mini menu is left alone, since its release does not depend on the keys.
void FloatHotkeyCoordinator::onKeysStopped()
{
    // The keys went back while press-to-talk was held (the session ended): its release will not
    // come, and press-to-talk would stay on and refuse every later call key.
    if (hotkey_press_talk_)
        onPressVoiceReleased();
}

void FloatHotkeyCoordinator::onVoiceCall()
{
    guarded(kTag, "onVoiceCall: 异常", [&] {
        if (!ball())
            return;
        const bool active = ball_->model()->callActive();
        // Only starting a call is refused; a running call can be ended at any time. The three
        // tests cover press-to-talk announced on the ball, the key held down, and a capture
        // running in the room.
        if (!active
            && (press_talk_active_ || keys_.isPressVoiceHeld()
                || (room_capturing_ && room_capturing_()))) {
            ToastWidget::show(nullptr, refusalText(keys_), kToastMs, false);
            writeLog(LogWarning, kTag, "F10 被拦截: 按键对话进行中");
            return;
        }
        if (reporter_)
            reporter_->clickShortcut(kVoiceCallItem);
        const bool next = !active;
        writeLog(LogInfo, kTag, "触发: 语音通话 toggle → %s", next ? "开启" : "关闭");
        // Selects voice-call mode for ending a call too. The call state was read above, before
        // this change of mode can start the page's call.
        if (FloatMiniMenuViewModel* vm = viewModel())
            vm->onDialogModeSelected(DialogMode::kVoiceCall);
        // The state is set before the signal, and hangupButtonClicked goes out for starting as
        // well as ending.
        ball_->setCallActive(next);
        emit ball_->hangupButtonClicked();
    });
}

}
