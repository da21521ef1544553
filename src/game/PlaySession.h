#pragma once

#include "game/PlayState.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QTimer;

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
}

/// What a screen shows for the play session, and on which of them.
struct PlayNotice {
    enum class Place { Ball, Page };
    Place place = Place::Page;
    QString text;
};

/// The one owner of the play session below the screens: it hears the known games start and stop
/// and the screen permission change, decides whether a start goes ahead, waits or is refused,
/// starts and ends the session, and tells its observers (the page, the ball, the voice changer,
/// the reports) its state and the notices to show. It has no window. GUI thread.
class PlaySession : public QObject {
    Q_OBJECT

public:
    /// What the page's play flow and call offer; an empty hook does nothing (or answers false).
    struct Hooks {
        /// True when the skills guide was shown for the game instead of starting play.
        std::function<bool(const QString& gameId)> maybeShowSkillsGuideOnGameStart;
        std::function<void(const QString& gameId, bool fromPage)> requestAutoPlay;
        /// Ends, with the reason "auto_disabled", a wait for audio that holds no start of the
        /// ball's and no start under way.
        std::function<void()> dropAutoPlayWait;
        /// Lets the skills popup be offered again at the next start.
        std::function<void()> clearSkillsGuideDone;
        /// Ends a wait for audio or a loading phase that belongs to `gameId`, or to no game when
        /// `anyKnownGameRunning` is false, with the reason "game_stopped".
        std::function<void(const QString& gameId, bool anyKnownGameRunning)> endWaitForGame;
        /// A chat page is there to hold a start of the ball's while the audio output is probed.
        std::function<bool()> canHoldStart;
        /// The page holds the ball's start of `gameId` until the probe answers; `resume` runs when
        /// the start may go on, `rejected` when it may not.
        std::function<void(const QString& gameId, std::function<void()> resume,
                           std::function<void()> rejected)>
            holdStartForAudio;
        /// The start of `gameId` was answered; the page's loading for it ends (see
        /// `PlayFlow::endPlayLoading`).
        std::function<void(const QString& gameId, bool started)> endStartLoading;
        std::function<bool()> isCallActive;
        std::function<void()> stopVoiceCall;
    };

    /// How a start asked for by the ball goes on once it is known not to repeat the running one.
    enum class StartRoute {
        /// The audio output is still being probed: the page holds the start until it answers.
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

    /// Reads the sound output from the device watcher until `setAudioOutput`. `status` and
    /// `games` (the known games, in their order) must outlive it.
    PlaySession(buddy::BuddyPlayStatus& status, game::GameListManager& games,
                QObject* parent = nullptr);

    void setAudioOutput(AudioOutput output) { m_audio = std::move(output); }

    /// What the page that would start play knows of itself.
    struct PageState {
        /// The page is the one the host window shows.
        bool current = false;
        /// A start the page asked for is under way.
        bool launchRequested = false;
    };
    /// How a start by the automatic rule goes on, by what is known of the audio output.
    enum class AutoPlayRoute {
        /// The first probe of the output has not answered: the start waits for it.
        Wait,
        /// The system has no output; the line is written and the page shows its toast.
        Refused,
        Go,
    };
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
    /// Waits up to `kAudioWaitMs` for the first probe of the audio output on behalf of `owner`
    /// (a page's play flow): `answered` runs each time the probe answers, `timedOut` once when
    /// the time is up; neither runs after `endAudioOutputWait(owner)`. A wait replaces the one
    /// before of the same owner. The owner ends its wait before it goes.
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

    void onGameStarted(const QString& gameId);
    void onGameStopped(const QString& gameId);
    void onScreenPermissionChanged(bool granted);

    /// The automatic play switch was turned on or off in the settings: on, a known game that
    /// runs while nothing plays starts play with the origin `PlayOrigin::Settings`; off, a wait
    /// for audio that the switch began ends.
    void onAutoPlaySwitched(bool enabled);

    /// The page's play flow began or ended its wait for the first audio output probe.
    void noteAudioWait(const QString& gameId, bool waiting);

    /// True, with its log line, when `gameId` is the game being played already.
    bool skipsRepeatedStart(const QString& gameId, int method) const;
    /// Decides a start of the ball's; `pageCanWait` tells whether a chat page can hold it.
    StartRoute routeStart(const QString& gameId, int method, bool pageCanWait);
    /// Decides a start of the ball's and, while the audio output is probed, hands it to the
    /// page that holds it: `resume` runs once the start may go on.
    StartRoute requestStart(const QString& gameId, int method, std::function<void()> resume);
    /// The ball's start of `gameId` was answered: the page's loading for it ends.
    void endStartLoading(const QString& gameId, bool started) const;
    /// Starts the session for `gameId`; `done` runs once with whether it plays.
    void start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done);
    /// Ends the session; safe when none runs.
    void stop(PlayOrigin origin);

signals:
    /// The state or its game changed; told once more with `PlayState::Idle` when a launch ends
    /// that was refused while the session was idle, so that what waits for a start stops waiting.
    void stateChanged(lumiaro::PlayState state, const QString& gameId);
    /// A screen shows `notice`, for 3000 ms.
    void noticeRequested(const lumiaro::PlayNotice& notice);
    void gameProcessStateChanged(const QString& gameId, bool running);
    /// A known game runs and play must start for it (the screen permission was just granted);
    /// `method` 3 is a start seen by the page. A start the page made itself is told only by
    /// `stateChanged`.
    void processStarted(const QString& gameId, int method);
    void processStopped(const QString& gameId);

private:
    void apply(PlayInput input, const QString& gameId, PlayOrigin origin);
    void onPlayingChanged(bool playing);
    void onLaunchStateChanged(bool launching);

    buddy::BuddyPlayStatus& m_status;
    game::GameListManager& m_games;
    Hooks m_hooks;
    AudioOutput m_audio;
    struct AudioWait {
        QTimer* timer = nullptr;
        QMetaObject::Connection probe;
        std::function<void()> answered;
        std::function<void()> timedOut;
    };
    std::map<const QObject*, AudioWait> m_audioWaits;
    PlayState m_state = PlayState::Idle;
    QString m_gameId;
    QString m_startingGameId;
    PlayOrigin m_origin = PlayOrigin::DetectedByPage;
};

}
