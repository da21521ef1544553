#pragma once

#include "proto/e_common.pb.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class VyrPopupBall;
class FloatMiniMenuCoordinator;

namespace lumiaro {

class ChatRoomViewModel;
class FloatHotkeyCoordinator;

/// What the host hands to the float window.
struct FloatWindowHostCallbacks {
    std::function<void()> resumeSession;
    std::function<void()> hideHostWindow;
    /// Called, when set, each time the ball's chat button is clicked.
    std::function<void()> chatRequested;
    /// Whether the room's own push-to-talk capture runs now.
    std::function<bool()> roomCapturing;
};

/// Plays the float window's cues by name; silent until a player is set.
class FloatAudioCueService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    std::function<void(const QString& cueName)> cuePlayer;
    bool suppressed = false;
};

/// The one owner of the float ball: it follows the user's float switch, the login and the chat
/// room of the character on show, and is where the ball, its hotkeys and the room meet. The
/// application object creates one and keeps it for the life of the program. GUI thread.
class FloatWindowCoordinator : public QObject {
    Q_OBJECT

public:
    FloatWindowCoordinator(FloatWindowHostCallbacks callbacks, QObject* parent);
    ~FloatWindowCoordinator() override;

    VyrPopupBall* ball() const;
    FloatHotkeyCoordinator* hotkeys() const { return hotkey_coordinator_; }
    ::FloatMiniMenuCoordinator* miniMenu() const { return mini_menu_coordinator_; }
    bool micMuted() const { return mic_muted_; }

    /// The float switch: stored for the user, sent to the server, and the ball shown 300 ms
    /// later while the switch is still on, or hidden at once.
    void applyFloatWindowVisible(bool visible, const QString& reason);
    /// Shows and raises, or hides, the ball without touching the switch.
    void applyPopupBallVisible(bool visible, const QString& reason);
    /// After the chat room came up for the signed-in user.
    void ShowFloatWindowAfterLogin();
    /// The ball's minimize button: the form is stored for the user.
    void setMinimized();
    /// The float state for analytics: 0 hidden, 1 Live2D, 2 picture, 3 minimized.
    int floatStateType() const;

    /// Lets the ball speak for `room`: what is typed into it goes to the room, and the room's
    /// texts and speech show on it. Null unbinds.
    void bindRoom(ChatRoomViewModel* room);

public slots:
    /// A play session started or ended: during play the ball shows, docked, whatever the
    /// switch says, and the game's own talk keys are watched; afterwards the user's form returns.
    void onPlayingChanged(bool playing);
    void onMainWindowCreated(QWidget* page);
    /// Mutes or unmutes the companion's microphone in the bound room.
    void SetMicMuted(bool muted);
    /// While the game's own talk key is held the companion's microphone is muted, so that the
    /// game's voice chat does not reach the character.
    void onGameMicKeyPressed(const QString& gameId);
    void onGameMicKeyReleased(const QString& gameId);
    void onMainWindowDestroyed();
    void onFloatWindowVisibilityChangeRequested(bool visible);
    void onSendTextClicked(const QString& text);
    void onFloatTextUpdated(const nexo::qz::common::TextMsgContent& textContent, bool from_bot);
    void onTtsPlaybackStarted(bool isStreaming);
    void onTtsPlaybackFinished();
    void onBotVoiceAmplitude(double amplitude);

signals:
    void floatWindowVisibleChanged(bool visible);
    /// The ball asks for the main window; `trigger` names what the user did.
    void openMainWindowRequested(int trigger);

private:
    void initializeFloatWindow();
    void connectBall();
    void SyncFloatStateType(const QString& reason);
    void OpenProductMainWindow(int trigger);

    FloatWindowHostCallbacks host_callbacks_;
    QPointer<VyrPopupBall> popup_ball_;
    QPointer<ChatRoomViewModel> room_;
    QList<QMetaObject::Connection> room_connections_;
    FloatAudioCueService* audio_cue_service_ = nullptr;
    FloatHotkeyCoordinator* hotkey_coordinator_ = nullptr;
    ::FloatMiniMenuCoordinator* mini_menu_coordinator_ = nullptr;
    int last_state_type_ = -1;
    bool mic_muted_ = false;
    bool mic_muted_by_game_key_ = false;
};

/// Triggers of `openMainWindowRequested`, as the launch report names them.
inline constexpr int kTriggerFloatDoubleClick = 6;
inline constexpr int kTriggerFloatBall = 7;

}
