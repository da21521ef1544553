#pragma once

#include "game/AutoPlayStart.h"
#include "game/PlayState.h"
#include "platform/desktop/WindowHandle.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class AudioOutputProbe;
class QTimer;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}
class PlayFollow;

/// What a screen shows for the play session, and on which of them.
struct PlayNotice {
    /// `PageWindow` is the top-level window of the chat page that follows the automatic start.
    enum class Place { Ball, Page, PageWindow };
    Place place = Place::Page;
    QString text;
};

/// The one owner of the play session below the screens: it hears the known games start and stop
/// and the screen permission change, decides whether a start goes ahead, waits or is refused,
/// runs the automatic start with its wait for the first audio probe and its loading, starts and
/// ends the session, and tells its observers (the page, the ball, the voice changer, the
/// reports) its state, its loading and the notices to show. It has no window. GUI thread.
class PlaySession : public QObject {
    Q_OBJECT

public:
    /// What the page and its call offer; an empty hook does nothing (or answers false).
    struct Hooks {
        /// True when the skills guide was shown for the game instead of starting play.
        std::function<bool(const QString& gameId)> maybeShowSkillsGuideOnGameStart;
        /// Lets the skills popup be offered again at the next start.
        std::function<void()> clearSkillsGuideDone;
        /// A chat page is there to follow a start of the ball's held while the audio output is
        /// probed.
        std::function<bool()> canHoldStart;
        std::function<bool()> isCallActive;
        std::function<void()> stopVoiceCall;
    };

    /// What the chat page that follows the automatic start tells of itself. The automatic start
    /// is the page's: without one a seen game starts nothing, and a held start that resumes finds
    /// no current page and is refused.
    struct StartPage {
        /// Who gave it; only that one takes it back.
        const QObject* owner = nullptr;
        /// The page is the one the host window shows.
        std::function<bool()> shown;
        /// The page's top-level window is visible.
        std::function<bool()> windowVisible;
        /// A process of the game runs; `isGameRunning` when empty.
        std::function<bool(const QString& gameId)> gameRunning;
    };
    void setStartPage(StartPage page);
    /// Forgets the page `owner` gave, if it is the current one; true when it was.
    bool dropStartPage(const QObject* owner);

    /// How a start asked for by the ball goes on once it is known not to repeat the running one.
    enum class StartRoute {
        /// The audio output is still being probed: the start is held until it answers.
        HandToPage,
        /// Refused; the notice is out and the launch is reported finished.
        Refused,
        Go,
    };

    /// What the start needs to know of the sound output; both answer false when empty.
    struct AudioOutput {
        /// The first probe of the default output has not answered yet.
        std::function<bool()> probing;
        /// The system has no default output.
        std::function<bool()> missing;
    };

    /// Reads the sound output from `audio`, which tells too when its first probe answers.
    /// `status`, `games` (the known games, in their order) and `audio` must outlive it.
    PlaySession(buddy::BuddyPlayStatus& status, game::GameListManager& games,
                AudioOutputProbe& audio, QObject* parent = nullptr);
    ~PlaySession() override;

    /// Answers in place of the probe's own whether it is probing and whether an output is
    /// missing; the waits still end when the probe answers.
    void setAudioOutput(AudioOutput output) { m_audio = std::move(output); }

    /// What the page that would start play knows of itself.
    struct PageState {
        /// The page is the one the host window shows.
        bool current = false;
        /// A start the page asked for is under way.
        bool launchRequested = false;
    };
    /// How a start by the automatic rule goes on, by what is known of the audio output.
    using AutoPlayRoute = AutoPlayStart::Route;
    AutoPlayRoute routeAutoPlay(const QString& gameId) const;
    bool audioProbing() const { return m_audio.probing && m_audio.probing(); }
    bool audioOutputMissing() const { return m_audio.missing && m_audio.missing(); }

    /// The automatic play rule: a known game that starts is played while the switch is on and
    /// no start or play is under way.
    bool autoPlayWanted(bool launchRequested) const;
    /// Whether the page may start a game now by the automatic rule; `running` tells whether the
    /// game's process runs.
    bool mayAutoStart(const PageState& page, bool running) const;
    /// Whether a start held for the first audio probe may go on for `gameId` once the probe has
    /// answered; `ballStart` when the start is the ball's. A refusal writes the line that says
    /// why.
    bool mayResumeHeldStart(const QString& gameId, const PageState& page, bool running,
                            bool ballStart) const;

    /// What a game's start does with the skills popup that the game-data game offers.
    enum class SkillsGuide {
        /// Not offered: play may start as the rule says.
        Skip,
        /// The popup is open already; play waits until it closes.
        Hold,
        /// The page shows the popup now; play waits until it closes.
        Offer,
    };
    /// What the page knows of the skills popup when a game starts.
    struct SkillsGuidePage {
        bool popupOpen = false;
        /// The popup was shown for this launch of the game already.
        bool shownThisLaunch = false;
        /// The page waits for the audio output or has a start under way.
        bool startUnderWay = false;
    };
    /// Decides the skills popup for a start of `gameId`, writing the line of a skip that has one.
    SkillsGuide skillsGuideOnGameStart(const QString& gameId, const SkillsGuidePage& page) const;

    /// How long a start waits for the first probe of the audio output.
    static constexpr int kAudioWaitMs = 30000;
    /// How long the loading of a start that the probe let go on waits for play to begin.
    static constexpr int kLoadingMs = int(AutoPlayStart::kLoading.count());
    /// How long a game the page launched is reported as launched by it when it is seen start.
    static constexpr qint64 kLaunchIntentMs = AutoPlayStart::kLaunchIntent.count();
    /// Waits up to `kAudioWaitMs` for the first probe of the audio output on behalf of `owner`
    /// (the session itself for its automatic start): `answered` runs each time the probe answers,
    /// `timedOut` once when the time is up; neither runs after `endAudioOutputWait(owner)`. A wait
    /// replaces the one before of the same owner. The owner ends its wait before it goes.
    void waitForAudioOutput(const QObject* owner, std::function<void()> answered,
                            std::function<void()> timedOut);
    void endAudioOutputWait(const QObject* owner);

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    buddy::BuddyPlayStatus& status() const { return m_status; }
    game::GameListManager& games() const { return m_games; }

    PlayState state() const { return m_state; }
    /// The game the state is about; empty while idle.
    QString gameId() const { return m_gameId; }
    /// Who asked for the start or end that led to the current state.
    PlayOrigin origin() const { return m_origin; }

    /// Whether a process of the game runs; of any known game for an empty or unknown id.
    static bool isGameRunning(const QString& gameId);
    /// False only while the first process of the game runs.
    static bool canLaunchGame(const QString& gameId);
    /// The game of the first known card whose process runs now, for a start of the ball's;
    /// empty when none. Writes what the scan saw.
    QString detectRunningGameId() const;

    /// What the float window shows of play is decided here; the float window performs it. A
    /// known game's start and end reach it as `processStarted` and `processStopped`, through the
    /// float window's own entry points.
    PlayFollow& follow() const { return *m_follow; }
    /// The start of the play toggle and its scan for a running game, on their way to the follow:
    /// the float window's own entry, which hands them on, for as long as `context` lives; the
    /// follow itself (or the scan) otherwise.
    struct FloatEntry {
        /// The toggle's start, for whoever asked last (`PlayFollow::startPlay()`).
        std::function<void()> startPlay;
        /// The running game that start plays (`detectRunningGameId`).
        std::function<QString()> detectRunningGame;
    };
    void setFloatEntry(QObject* context, FloatEntry entry);
    /// The toggle's start and its scan on their way to the follow, through the float window's
    /// entry while it lives.
    void followStartPlay();
    QString followDetectRunningGame() const;
    /// The play toggle of `origin`: the ball's button or the games card's (`PlayOrigin::Ball`,
    /// counted as a click), or the play hotkey.
    void togglePlay(PlayOrigin origin);
    /// True while any configured process of the game runs; false for an empty or unknown id.
    static bool isGameStillRunning(const QString& gameId);

    void onGameStarted(const QString& gameId);
    void onGameStopped(const QString& gameId);
    void onScreenPermissionChanged(bool granted);

    /// The automatic play switch was turned on or off in the settings: on, a known game that
    /// runs while nothing plays starts play with the origin `PlayOrigin::Settings`; off, a wait
    /// for audio that the switch began ends.
    void onAutoPlaySwitched(bool enabled);

    /// A wait for the first audio output probe began or ended.
    void noteAudioWait(const QString& gameId, bool waiting);

    /// The automatic start of `gameId` (any known game when empty); `fromPage` when the page saw
    /// the game start or launched it. While the first audio probe runs the start waits for it,
    /// with its loading; afterwards it goes on when the page, the user, the game and the switch
    /// still allow it.
    void requestAutoPlay(const QString& gameId, bool fromPage);
    /// Holds a start of the ball's of `gameId` until the first audio probe answers: `onReady`
    /// runs in place of the automatic start when it may go on, `onRejected` when it may not.
    /// A wait that holds a start already drops both.
    void beginBuddyPlay(const QString& gameId, std::function<void()> onReady,
                        std::function<void()> onRejected);
    /// Ends the wait for the probe, writing why; the loading goes too unless `keepLoading`.
    void endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading);
    /// The start of `gameId` was answered: the loading shown for it, or for no game in
    /// particular, ends (when `started`, once play runs for its game); another game's stays.
    void endPlayLoading(const QString& gameId, bool started);
    /// The page started `gameId` itself, now.
    void noteLaunchIntent(const QString& gameId);
    bool waitingForAudio() const { return m_autoStart->waitingForAudio(); }
    bool launchRequested() const { return m_autoStart->launchRequested(); }
    /// The loading of a start runs: from the wait for the probe until play begins or fails.
    bool loadingActive() const { return m_autoStart->loadingActive(); }
    QString pendingGameId() const { return m_autoStart->pendingGameId(); }
    bool holdsContinuation() const { return m_autoStart->holdsContinuation(); }

    /// True, with its log line, when `gameId` is the game being played already.
    bool skipsRepeatedStart(const QString& gameId, int method) const;
    /// Decides a start of the ball's; `pageCanWait` tells whether a chat page can hold it.
    StartRoute routeStart(const QString& gameId, int method, bool pageCanWait);
    /// Decides a start of the ball's and, while the audio output is probed, holds it for the page
    /// that follows it (`beginBuddyPlay`): `resume` runs once the start may go on.
    StartRoute requestStart(const QString& gameId, int method, std::function<void()> resume);
    /// The ball's start of `gameId` was answered: the loading for it ends.
    void endStartLoading(const QString& gameId, bool started) { endPlayLoading(gameId, started); }
    /// Starts the session for `gameId`; `done` runs once with whether it plays.
    void start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done);
    /// Ends the session; safe when none runs.
    void stop(PlayOrigin origin);
    /// The ball entered or left play at the word of `origin`: the session's flag follows, with the
    /// energy check as play begins. Nothing when the flag is so already.
    void setPlaying(bool playing, PlayOrigin origin);
    /// A start that `origin` asked for was refused before it reached the session: the launch is
    /// reported finished, so that what waits for it stops waiting.
    void refuseStart(PlayOrigin origin);
    /// The game now has the window `window` (none when it has no window): the capture follows it.
    /// True when capture runs on it.
    bool followGameWindow(platform::WindowHandle window);

signals:
    /// The state or its game changed; told once more with `PlayState::Idle` when a launch ends
    /// that was refused while the session was idle, so that what waits for a start stops waiting.
    void stateChanged(lumiaro::PlayState state, const QString& gameId);
    /// A screen shows `notice`, for 3000 ms.
    void noticeRequested(const lumiaro::PlayNotice& notice);
    /// The loading of a start began or ended; the page shows its overlay meanwhile.
    void loadingChanged(bool active);
    void gameProcessStateChanged(const QString& gameId, bool running);
    /// A known game runs and play must start for it (the screen permission was just granted,
    /// `method` 3), or play began for a start the page made of a game it launched (`method` 1)
    /// or saw start (3), which the play follow then finds playing already. The float window
    /// hears it first, as it hands it to its play follow.
    void processStarted(const QString& gameId, int method);
    /// A known game's last process ended, or play ended as the permission went; the float window
    /// hears it first, as `processStarted`.
    void processStopped(const QString& gameId);

private:
    class AutoStartSession;

    void apply(PlayInput input, const QString& gameId, PlayOrigin origin);
    void dropAutoPlayWait();
    void showOnPageWindow(const QString& text);
    PageState pageState() const;
    bool gameRuns(const QString& gameId) const;
    void onPlayingChanged(bool playing);
    void onLaunchStateChanged(bool launching);

    buddy::BuddyPlayStatus& m_status;
    game::GameListManager& m_games;
    AudioOutputProbe& m_audioProbe;
    Hooks m_hooks;
    StartPage m_page;
    AudioOutput m_audio;
    struct AudioWait {
        QTimer* timer = nullptr;
        QMetaObject::Connection probe;
        std::function<void()> answered;
        std::function<void()> timedOut;
    };
    std::map<const QObject*, AudioWait> m_audioWaits;
    /// Goes before the waits it may have begun.
    std::unique_ptr<AutoStartSession> m_autoStartSession;
    std::unique_ptr<AutoPlayStart> m_autoStart;
    PlayState m_state = PlayState::Idle;
    QString m_gameId;
    QString m_startingGameId;
    PlayOrigin m_origin = PlayOrigin::DetectedByPage;
    std::unique_ptr<PlayFollow> m_follow;
    QPointer<QObject> m_floatEntryContext;
    FloatEntry m_floatEntry;
};

}
