#pragma once

#include "float/FloatBallBacklog.h"
#include "float/FloatPlayFilter.h"
#include "game/PlayState.h"
#include "proto/e_common.pb.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AgentInfoManager;
class VyrPopupBall;
class FloatMiniMenuCoordinator;
class FloatMiniMenuViewModel;
class QTimer;

namespace lumiaro {

class BotStateNotifier;
class CallModeVolumeService;
class ChatMainPage;
class ChatRoomViewModel;
class PlaySession;
namespace buddy {
class BuddyPlayStatus;
}
class FloatAnalyticsReporter;
class FloatHotkeyCoordinator;
class HotkeyManager;
class FloatMicMute;
class FloatPageCall;
class FloatPlayEntry;
class FloatPlayForm;
class FloatPlayMode;
class FloatPlayReports;
class FloatPressTalkCapture;
class FloatRoomSpeech;
class FloatShownState;
class FloatFullscreenWatch;
class FullscreenWindowDetector;

/// The way into play of a start that the user asked for from the ball or the play hotkey.
inline constexpr int kGameInFromFloat = 2;
/// A game process seen on its own.
inline constexpr int kGameInDetected = 3;

/// What the host hands to the float window.
struct FloatWindowHostCallbacks {
    std::function<void()> resumeSession;
    std::function<void()> hideHostWindow;
    /// Called, when set, each time the ball's chat button is clicked.
    std::function<void()> chatRequested;
    /// Whether the room's own push-to-talk capture runs now.
    std::function<bool()> roomCapturing;
    /// Whether the host window or its chat page exists now.
    std::function<bool()> hasHostWindow;
    /// Uploads the float switch once it is stored; unset, it stays on this machine.
    std::function<void(bool visible)> floatSwitchStored;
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
    /// `session` is the play session the ball shows and starts, `keys` the desktop's hotkeys,
    /// `agents` what names the character in its speech and reports, `callVolume` the call's voice
    /// switch and volume that its mini menus set; all outlive the coordinator.
    FloatWindowCoordinator(FloatWindowHostCallbacks callbacks, PlaySession& session,
                           HotkeyManager& keys, AgentInfoManager& agents,
                           CallModeVolumeService& callVolume, QObject* parent);
    ~FloatWindowCoordinator() override;

    /// The ball is built once the user's first window has been shown, or earlier at the first
    /// call that needs it: the switch turned on, a game in play, a hotkey, these accessors.
    VyrPopupBall* ball();
    /// The ball when it has been built; null before.
    VyrPopupBall* builtBall() const;
    FloatHotkeyCoordinator* hotkeys() const { return hotkey_coordinator_; }
    /// The mini menu's coordinator, built with the ball.
    ::FloatMiniMenuCoordinator* miniMenu();
    /// The mini menu's view model, owned by its coordinator, once the ball is built; null before.
    FloatMiniMenuViewModel* miniMenuViewModel() const;
    /// Runs `work` with the ball and its mini menu once they are built: now when they are (with
    /// null when the ball has gone since), else right after they are. Nothing runs when
    /// `context` is destroyed first.
    void whenBallBuilt(QObject* context, std::function<void(VyrPopupBall*)> work);
    bool micMuted() const;
    FloatAnalyticsReporter* analytics() const { return analytics_reporter_; }
    FullscreenWindowDetector* fullscreenDetector() const { return fullscreen_detector_; }
    /// The game whose play session this coordinator confirmed; empty outside play.
    QString currentGameId() const;

    /// The float switch: stored for the user, sent to the server, and the ball shown 300 ms
    /// later while the switch is still on, or hidden at once.
    void applyFloatWindowVisible(bool visible, const QString& reason);
    /// A show of the ball the switch asked for is still waiting for its pause.
    bool ballShowPending() const;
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
    /// The chat page the ball's call, push-to-talk and play start answer to; binding the same
    /// page again changes nothing.
    void ConnectChatMainWindowToFloatBall(ChatMainPage* page);
    ChatMainPage* chatPage() const;

    /// Loads the character's pet from the cache before the ball first shows.
    void PrewarmFloatLive2D(const QString& agentId);

    /// A known game's process started (`method` says how it entered play) or its process ended:
    /// handed to the play session, which decides and has this window show it.
    void OnGameProcessStarted(const QString& gameId, int method);
    void OnGameProcessStopped(const QString& gameId);
    /// The game id of the first card whose process runs now; empty when none. The play toggle's
    /// start scans through here.
    QString DetectRunningGameIdRealtime();
    /// True while any configured process of the game runs.
    static bool isGameStillRunning(const QString& gameId);
    /// The two halves of the play toggle, for whoever asked last: the session's toggle starts
    /// through here, and the end of a call while playing ends through here.
    void startPlayFromFloat();
    void endPlayFromFloat();

public slots:
    /// A play session started or ended: during play the ball shows, docked, whatever the
    /// switch says, and the game's own talk keys are watched; afterwards the user's form returns.
    void onPlayingChanged(bool playing);
    void onFullscreenWindowChanged(bool fullscreen);
    void onCurrentAgentIdChanged(const QString& agentId);
    void onPlayToggleBtnClicked();
    void onPlayToggleByHotkey();
    /// The ball's call state was switched by its sender: the page's call follows it.
    void onHangupButtonClicked();
    void onCallActiveChanged(bool active);
    void onPressVoicePressed();
    void onPressVoiceReleased();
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
    /// The user's voice: speaking from the first loud sample until 300 ms of quiet.
    void onUserVoiceAmplitude(double amplitude);

signals:
    void floatWindowVisibleChanged(bool visible);
    /// The ball and its mini menu were built; once.
    void ballBuilt(VyrPopupBall* ball);
    /// The ball asks for the main window; `trigger` names what the user did.
    void openMainWindowRequested(int trigger);

private:
    /// Builds the ball, its mini menu and their wiring on the first call; the ball after.
    VyrPopupBall* ensureBall();
    /// Whether the ball is still to be built: until then it counts as hidden.
    bool ballPending() const { return backlog_.ballPending(); }
    void connectBall();
    /// The room's lines and voices reach this window's own slots, which hand them to the speech.
    QList<QMetaObject::Connection> listenTo(ChatRoomViewModel& room);
    void SyncFloatStateType(const QString& reason);
    void OpenProductMainWindow(int trigger);
    void playCue(const char* cue);
    /// The play session's record, which the float window shows but never writes.
    const buddy::BuddyPlayStatus& play() const;
    void makeShownState();
    void makePressTalk();
    void makePlayMode();
    void makePlayEntry();
    void makePlayReports();

    FloatWindowHostCallbacks host_callbacks_;
    QPointer<VyrPopupBall> popup_ball_;
    /// Announces the current character and its materials to this window and its ball.
    BotStateNotifier* bot_state_ = nullptr;
    /// Whether the ball is still to be built, and what it is handed as it is built: the
    /// materials, a launch under way (its menu's play button starts pending), the character whose
    /// pet to load from the cache.
    FloatBallBacklog backlog_;
    QPointer<ChatMainPage> chat_main_window_;
    QList<QMetaObject::Connection> page_connections_;
    /// The bound room's texts and voices on the ball.
    FloatRoomSpeech* room_speech_ = nullptr;
    PlaySession& session_;
    HotkeyManager& keys_;
    AgentInfoManager& agents_;
    CallModeVolumeService& call_volume_;
    /// Which of the session's states take the ball into play and out of it.
    FloatPlayFilter play_filter_{PlayState::Idle};
    /// The ball's push-to-talk key over the bound page's capture.
    FloatPressTalkCapture* press_talk_ = nullptr;
    /// Whether the ball shows, and its form, outside play.
    FloatShownState* shown_ = nullptr;
    /// The ball's form as play begins and ends.
    std::unique_ptr<FloatPlayForm> play_form_;
    /// The ball's steps into play and out of it, and where the session's notices show.
    std::unique_ptr<FloatPlayMode> play_mode_;
    /// The reports that play begins, ends and changes character with.
    std::unique_ptr<FloatPlayReports> play_reports_;
    FloatAnalyticsReporter* analytics_reporter_ = nullptr;
    FloatAudioCueService* audio_cue_service_ = nullptr;
    /// The bound page's call, which the ball switches and shows.
    FloatPageCall* page_call_ = nullptr;
    /// Hides the ball while the played game is full screen; owns the detector.
    FloatFullscreenWatch* fullscreen_watch_ = nullptr;
    /// Performs what the play session decides for the ball, the hotkey and the games' processes.
    FloatPlayEntry* play_entry_ = nullptr;
    FullscreenWindowDetector* fullscreen_detector_ = nullptr;
    FloatHotkeyCoordinator* hotkey_coordinator_ = nullptr;
    ::FloatMiniMenuCoordinator* mini_menu_coordinator_ = nullptr;
    FloatMicMute* mic_mute_ = nullptr;
};

/// Triggers of `openMainWindowRequested`, as the launch report names them.
inline constexpr int kTriggerFloatDoubleClick = 6;
inline constexpr int kTriggerFloatBall = 7;
inline constexpr int kTriggerWindowRestore = 8;

}
