/*
 * Stores the ball's state and announces changes, each setter in the same three steps: compare,
 * store, emit. The value is stored before the signal, so a directly connected listener that calls
 * the getter sees the new one. A listener that sets the same value again ends at the comparison,
 * which keeps two-way bindings from looping.
 */
#include "float/ball/PopupBallModel.h"

namespace lumiaro {

void PopupBallModel::setButtonPanelVisible(bool value)
{
    if (button_panel_visible_ == value)
        return;
    button_panel_visible_ = value;
    emit buttonPanelVisibleChanged(value);
}

void PopupBallModel::setMiniChatPanelVisible(bool value)
{
    if (mini_chat_panel_visible_ == value)
        return;
    mini_chat_panel_visible_ = value;
    emit miniChatPanelVisibleChanged(value);
}

void PopupBallModel::setVideoPanelVisible(bool value)
{
    if (video_panel_visible_ == value)
        return;
    video_panel_visible_ = value;
    emit videoPanelVisibleChanged(value);
}

void PopupBallModel::setVoiceActive(bool value)
{
    if (voice_active_ == value)
        return;
    voice_active_ = value;
    emit voiceActiveChanged(value);
}

void PopupBallModel::setSpeakingState(SpeakingState value)
{
    if (speaking_state_ == value)
        return;
    speaking_state_ = value;
    emit speakingStateChanged(value);
}

void PopupBallModel::setChatText(const QString& value)
{
    // The comparison also sees text stored by setChatTextSilently, so setting that same text here
    // afterwards emits nothing.
    if (chat_text_ == value)
        return;
    chat_text_ = value;
    emit chatTextChanged(value);
}

void PopupBallModel::setMinimized(bool value)
{
    if (minimized_ == value)
        return;
    minimized_ = value;
    emit minimizedChanged(value);
}

void PopupBallModel::setCallActive(bool value)
{
    if (call_active_ == value)
        return;
    call_active_ = value;
    emit callActiveChanged(value);
}

void PopupBallModel::setGameRunning(bool value)
{
    if (game_running_ == value)
        return;
    game_running_ = value;
    emit gameRunningChanged(value);
}

void PopupBallModel::setBotInitiatedDisplay(bool value)
{
    // PopupBallViewModel does not forward this signal or that of setPressVoiceActive; whoever
    // needs them connects to the model itself.
    if (bot_initiated_display_ == value)
        return;
    bot_initiated_display_ = value;
    emit botInitiatedDisplayChanged(value);
}

void PopupBallModel::setPressVoiceActive(bool value)
{
    if (press_voice_active_ == value)
        return;
    press_voice_active_ = value;
    emit pressVoiceActiveChanged(value);
}

void PopupBallModel::setVoiceChangerActive(bool value)
{
    if (voice_changer_active_ == value)
        return;
    voice_changer_active_ = value;
    emit voiceChangerActiveChanged(value);
}

}
