/*
 * Holds the ball's state as plain values with a getter, a setter and a change signal for each.
 * PopupBallViewModel owns one, turns most of its signals into requests for the widgets and resets
 * part of it. The object decides nothing itself: rules such as when the panel opens live with its
 * callers.
 */
#pragma once

#include "float/menu/SpeakingState.h"

#include <QObject>
#include <QString>

namespace lumiaro {

/// What the float ball shows, observable; each setter signals only a change.
class PopupBallModel : public QObject {
    Q_OBJECT

public:
    explicit PopupBallModel(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    bool buttonPanelVisible() const { return button_panel_visible_; }
    bool miniChatPanelVisible() const { return mini_chat_panel_visible_; }
    bool videoPanelVisible() const { return video_panel_visible_; }
    bool voiceActive() const { return voice_active_; }
    SpeakingState speakingState() const { return speaking_state_; }
    // A reference to the stored text, which the next setter call changes; copy it to keep the old
    // text across a change.
    const QString& chatText() const { return chat_text_; }
    bool minimized() const { return minimized_; }
    bool callActive() const { return call_active_; }
    bool gameRunning() const { return game_running_; }
    bool botInitiatedDisplay() const { return bot_initiated_display_; }
    bool pressVoiceActive() const { return press_voice_active_; }
    bool voiceChangerActive() const { return voice_changer_active_; }

    void setButtonPanelVisible(bool visible);
    void setMiniChatPanelVisible(bool visible);
    void setVideoPanelVisible(bool visible);
    void setVoiceActive(bool active);
    void setSpeakingState(SpeakingState state);
    void setChatText(const QString& text);
    /// Stores the text without telling anyone: the input already shows it.
    void setChatTextSilently(const QString& text) { chat_text_ = text; }
    void setMinimized(bool minimized);
    void setCallActive(bool active);
    void setGameRunning(bool running);
    void setBotInitiatedDisplay(bool active);
    void setPressVoiceActive(bool active);
    void setVoiceChangerActive(bool active);

signals:
    void buttonPanelVisibleChanged(bool visible);
    void miniChatPanelVisibleChanged(bool visible);
    void videoPanelVisibleChanged(bool visible);
    void voiceActiveChanged(bool active);
    // The type is written with its namespace because moc keeps the spelling as it stands, and
    // PopupBallViewModel registers the type under this same name.
    void speakingStateChanged(lumiaro::SpeakingState state);
    void chatTextChanged(const QString& text);
    void minimizedChanged(bool minimized);
    void callActiveChanged(bool active);
    void gameRunningChanged(bool running);
    void botInitiatedDisplayChanged(bool active);
    void pressVoiceActiveChanged(bool active);
    void voiceChangerActiveChanged(bool active);

private:
    bool button_panel_visible_ = false;
    bool mini_chat_panel_visible_ = false;
    // The one flag that starts true: on a fresh model, showing the video panel signals nothing and
    // hiding it does. PopupBallViewModel::reset leaves it as it is.
    bool video_panel_visible_ = true;
    bool voice_active_ = false;
    SpeakingState speaking_state_ = SpeakingState::Idle;
    // May differ from the last announced text, since the silent setter writes here too.
    QString chat_text_;
    bool minimized_ = false;
    bool call_active_ = false;
    bool game_running_ = false;
    bool bot_initiated_display_ = false;
    bool press_voice_active_ = false;
    bool voice_changer_active_ = false;
};

}
