#pragma once

#include <QObject>
#include <QString>

namespace lumiaro {

/// What the call icon of the mini menu does: toggle a continuous call, or talk while pressed.
enum class DialogMode { kVoiceCall = 0, kKeypressTalk = 1 };
/// Idle, or a call runs (or the talk button is held).
enum class CallState { Idle = 0, Active = 1 };

}

Q_DECLARE_METATYPE(lumiaro::DialogMode)
Q_DECLARE_METATYPE(lumiaro::CallState)

/// The state shared by the mini menu bars, their popups and the mini menu coordinator, and the
/// requests they send. Every setter stores and notifies only on a change. GUI thread.
class FloatMiniMenuViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumiaro::CallState callState READ callState NOTIFY callStateChanged)
    Q_PROPERTY(QString callHotkeyText READ callHotkeyText NOTIFY callHotkeyTextChanged)
    Q_PROPERTY(bool micMuted READ micMuted NOTIFY micMutedChanged)
    Q_PROPERTY(bool userSpeaking READ userSpeaking NOTIFY userSpeakingChanged)
    Q_PROPERTY(bool inPlayMode READ inPlayMode NOTIFY inPlayModeChanged)
    Q_PROPERTY(lumiaro::DialogMode dialogMode READ dialogMode NOTIFY dialogModeChanged)
    Q_PROPERTY(bool voiceChangerActive READ voiceChangerActive NOTIFY voiceChangerActiveChanged)
    Q_PROPERTY(bool mouthSubstituteEnabled READ mouthSubstituteEnabled NOTIFY
                   mouthSubstituteEnabledChanged)
    Q_PROPERTY(bool voiceChangerEverActive READ voiceChangerEverActive)
    Q_PROPERTY(bool mouthSubstituteEverEnabled READ mouthSubstituteEverEnabled)

public:
    explicit FloatMiniMenuViewModel(QObject* parent = nullptr);

    lumiaro::CallState callState() const { return call_state_; }
    QString callHotkeyText() const { return call_hotkey_text_; }
    bool micMuted() const { return mic_muted_; }
    bool userSpeaking() const { return user_speaking_; }
    bool inPlayMode() const { return in_play_mode_; }
    lumiaro::DialogMode dialogMode() const { return dialog_mode_; }
    bool voiceChangerActive() const { return voice_changer_active_; }
    bool mouthSubstituteEnabled() const { return mouth_substitute_enabled_; }
    /// Sticky: true once the voice changer (or the mouth substitute) has been on.
    bool voiceChangerEverActive() const { return voice_changer_ever_active_; }
    bool mouthSubstituteEverEnabled() const { return mouth_substitute_ever_enabled_; }
    /// The keys bound to the voice call and to press-to-talk, as the dialog modes name them;
    /// empty while unbound.
    QString voiceCallKeyText() const { return voice_call_key_text_; }
    QString pressTalkKeyText() const { return press_talk_key_text_; }

    void onCallStateChanged(lumiaro::CallState state);
    void onCallHotkeyTextChanged(const QString& text);
    void onMicMutedChanged(bool muted);
    void onUserSpeakingChanged(bool speaking);
    void onInPlayModeChanged(bool playing);
    void onDialogModeSelected(lumiaro::DialogMode mode);
    void onVoiceChangerActiveChanged(bool active);
    void onMouthSubstituteEnabledChanged(bool enabled);
    void onKeyTextsChanged(const QString& voiceCall, const QString& pressTalk);

signals:
    void callStateChanged(lumiaro::CallState state);
    void callHotkeyTextChanged(const QString& text);
    void micMutedChanged(bool muted);
    void userSpeakingChanged(bool speaking);
    void inPlayModeChanged(bool playing);
    void dialogModeChanged(lumiaro::DialogMode mode);
    void voiceChangerActiveChanged(bool active);
    void mouthSubstituteEnabledChanged(bool enabled);
    void keyTextsChanged();

    void toggleVoiceCall();
    void togglePlayMode();
    void micMutedToggleRequested(bool muted);
    void endVoiceChangerRequested();
    void endMouthSubstituteRequested();
    void startVoiceChangerRequested();
    void startMouthSubstituteRequested();
    void pressTalkPressed();
    void pressTalkReleased();

private:
    lumiaro::CallState call_state_ = lumiaro::CallState::Idle;
    QString call_hotkey_text_;
    QString voice_call_key_text_;
    QString press_talk_key_text_;
    bool mic_muted_ = false;
    bool user_speaking_ = false;
    bool in_play_mode_ = false;
    lumiaro::DialogMode dialog_mode_ = lumiaro::DialogMode::kVoiceCall;
    bool voice_changer_active_ = false;
    bool mouth_substitute_enabled_ = false;
    bool voice_changer_ever_active_ = false;
    bool mouth_substitute_ever_enabled_ = false;
};
