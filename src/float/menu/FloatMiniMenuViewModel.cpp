#include "float/menu/FloatMiniMenuViewModel.h"

#include "core/log/Log.h"

#include <exception>

namespace {

constexpr const char* kTag = "FloatMiniMenuViewModel";

/// Stores `value` and notifies when it differs; a receiver's exception is logged, not passed on.
template <typename T, typename Emit>
void assign(T& field, const T& value, const char* failure, Emit emit_change)
{
    if (field == value)
        return;
    field = value;
    try {
        emit_change();
    } catch (...) {
        writeLog(LogWarning, kTag, "%s", failure);
    }
}

}

FloatMiniMenuViewModel::FloatMiniMenuViewModel(QObject* parent)
    : QObject(parent)
{
    static const bool registered = [] {
        qRegisterMetaType<lumiaro::DialogMode>("lumiaro::DialogMode");
        qRegisterMetaType<lumiaro::CallState>("lumiaro::CallState");
        return true;
    }();
    Q_UNUSED(registered);
}

void FloatMiniMenuViewModel::onCallStateChanged(lumiaro::CallState state)
{
    assign(call_state_, state, "onCallStateChanged: 异常", [&] { emit callStateChanged(state); });
}

void FloatMiniMenuViewModel::onCallHotkeyTextChanged(const QString& text)
{
    assign(call_hotkey_text_, text, "onCallHotkeyTextChanged: 异常",
           [&] { emit callHotkeyTextChanged(text); });
}

void FloatMiniMenuViewModel::onKeyTextsChanged(const QString& voiceCall, const QString& pressTalk)
{
    if (voiceCall == voice_call_key_text_ && pressTalk == press_talk_key_text_)
        return;
    voice_call_key_text_ = voiceCall;
    press_talk_key_text_ = pressTalk;
    try {
        emit keyTextsChanged();
    } catch (...) {
        writeLog(LogWarning, kTag, "%s", "onKeyTextsChanged: 异常");
    }
}

void FloatMiniMenuViewModel::onMicMutedChanged(bool muted)
{
    assign(mic_muted_, muted, "onMicMutedChanged: 异常", [&] { emit micMutedChanged(muted); });
}

void FloatMiniMenuViewModel::onUserSpeakingChanged(bool speaking)
{
    assign(user_speaking_, speaking, "onUserSpeakingChanged: 异常",
           [&] { emit userSpeakingChanged(speaking); });
}

void FloatMiniMenuViewModel::onInPlayModeChanged(bool playing)
{
    assign(in_play_mode_, playing, "onInPlayModeChanged: 异常",
           [&] { emit inPlayModeChanged(playing); });
}

void FloatMiniMenuViewModel::onDialogModeSelected(lumiaro::DialogMode mode)
{
    assign(dialog_mode_, mode, "onDialogModeSelected: 异常", [&] { emit dialogModeChanged(mode); });
}

void FloatMiniMenuViewModel::onVoiceChangerActiveChanged(bool active)
{
    if (active)
        voice_changer_ever_active_ = true;
    assign(voice_changer_active_, active, "onVoiceChangerActiveChanged: 异常",
           [&] { emit voiceChangerActiveChanged(active); });
}

void FloatMiniMenuViewModel::onMouthSubstituteEnabledChanged(bool enabled)
{
    if (enabled)
        mouth_substitute_ever_enabled_ = true;
    assign(mouth_substitute_enabled_, enabled, "onMouthSubstituteEnabledChanged: 异常",
           [&] { emit mouthSubstituteEnabledChanged(enabled); });
}
