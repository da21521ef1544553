#pragma once

#include "game/PlayState.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lumiaro {

/// How a game start reached the play session, as reported with it.
enum class GameInMethod { NotFromPage = 0, LaunchedByPage = 1, FromBall = 2, DetectedByPage = 3 };

/// The play session's automatic start: whether it waits for the first probe of the audio output,
/// goes or is refused, the wait itself with a start of the ball's that it may hold, the loading
/// shown from the wait until play begins, and how the start is reported. It keeps no state of
/// play: it asks its session, which stays the one state machine. GUI thread.
class AutoPlayStart : public QObject {
    Q_OBJECT

public:
    /// How a start by the automatic rule goes on, by what is known of the audio output.
    enum class Route {
        /// The first probe of the output has not answered: the start waits for it.
        Wait,
        /// The system has no output; the line is written and the page shows its toast.
        Refused,
        Go,
    };

    /// What the automatic start asks of and tells its session. It outlives the start.
    class Session {
    public:
        virtual ~Session() = default;
        /// The automatic rule wants a start while `launchRequested` tells one is under way.
        virtual bool wanted(bool launchRequested) const = 0;
        /// Decides a start that waits for nothing, writing the line of a refusal.
        virtual Route route(const QString& gameId) const = 0;
        /// The first probe of the audio output has not answered yet.
        virtual bool probing() const = 0;
        virtual bool outputMissing() const = 0;
        /// The page, the user, the game and the switch allow the start now.
        virtual bool mayStart(const QString& gameId) const = 0;
        /// A start held for the probe may go on; a refusal writes why.
        virtual bool mayResume(const QString& gameId, bool ballStart) const = 0;
        virtual bool pageWindowVisible() const = 0;
        virtual bool playing() const = 0;
        virtual QString playingGameId() const = 0;
        /// Waits for the probe: `answered` each time it answers, `timedOut` once, until
        /// `endProbeWait`.
        virtual void waitForProbe(std::function<void()> answered,
                                  std::function<void()> timedOut) = 0;
        virtual void endProbeWait() = 0;
        /// The wait for the probe began or ended.
        virtual void waitChanged(const QString& gameId, bool waiting) = 0;
        virtual void loadingChanged(bool active) = 0;
        /// The page's top-level window shows `text`.
        virtual void showOnPageWindow(const QString& text) = 0;
        /// Starts play; `done` runs once with whether it plays.
        virtual void start(const QString& gameId, PlayOrigin origin,
                           std::function<void(bool)> done) = 0;
        /// Play began for a start the page made: what follows a known game's start hears it
        /// with `method`.
        virtual void pageStarted(const QString& gameId, GameInMethod method) = 0;
    };

    static constexpr std::chrono::milliseconds kLoading{60000};
    static constexpr std::chrono::milliseconds kLaunchIntent{600000};

    /// `session` must outlive it.
    explicit AutoPlayStart(Session& session, QObject* parent = nullptr);

    /// How long the loading of a start that the probe let go on waits for play to begin.
    void setLoadingTimeout(std::chrono::milliseconds timeout) { m_loadingTimeout = timeout; }

    /// The automatic start of `gameId` (any known game when empty); `fromPage` when the page saw
    /// the game start or launched it.
    void request(const QString& gameId, bool fromPage);
    /// Holds a start of the ball's until the probe answers: `onReady` runs in place of the
    /// automatic start when it may go on, `onRejected` when it may not.
    void holdBallStart(const QString& gameId, std::function<void()> onReady,
                       std::function<void()> onRejected);
    /// Ends the wait for the probe, writing why; the loading goes too unless `keepLoading`.
    void endWait(bool notifyRejected, const QString& reason, bool keepLoading);
    /// The start of `gameId` was answered: its loading, or that of no game in particular, ends
    /// (when `started`, once play runs for its game).
    void endLoading(const QString& gameId, bool started);
    /// The switch went off: a wait or loading that holds no start of the ball's ends; a start
    /// under way still gets its answer.
    void dropWait();
    /// `gameId` stopped: a wait or loading for it ends, and one for any game when none runs.
    void endForGame(const QString& gameId, bool anyKnownGameRunning);
    /// The page started `gameId` itself, now.
    void noteLaunchIntent(const QString& gameId);

    bool waitingForAudio() const { return m_waitingForAudio; }
    bool launchRequested() const { return m_launchRequested; }
    bool loadingActive() const { return m_loadingActive; }
    QString pendingGameId() const { return m_pendingGameId; }
    /// The wait was begun by the ball, whose start it holds.
    bool ballFlow() const { return m_ballFlow; }
    bool holdsContinuation() const { return bool(m_onReady); }

private:
    void beginWait();
    void onProbeReady();
    void startPlay(const QString& gameId, bool fromPage);
    GameInMethod gameInMethod(const QString& gameId, bool fromPage);
    const char* mode() const;

    Session& m_session;
    std::chrono::milliseconds m_loadingTimeout = kLoading;
    bool m_waitingForAudio = false;
    /// The end of the wait is told once the probe's answer has been acted on.
    bool m_holdWaitEnd = false;
    bool m_launchRequested = false;
    bool m_fromPage = false;
    QString m_pendingGameId;
    QString m_loadingGameId;
    bool m_loadingActive = false;
    bool m_ballFlow = false;
    std::function<void()> m_onReady;
    std::function<void()> m_onRejected;
    QElapsedTimer m_waitClock;
    QTimer m_loadingTimer;
    QString m_launchIntentGameId;
    qint64 m_launchIntentMs = 0;
};

}
