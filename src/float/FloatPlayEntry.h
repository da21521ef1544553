#pragma once

#include "game/PlayState.h"

#include <QObject>
#include <QString>

#include <functional>

namespace lumiaro {

class FloatFullscreenWatch;
class PlaySession;

/// Play entered and left from the float window: the ball's play toggle and the play hotkey, and
/// the known games' processes starting and ending. It starts and ends the play session for them,
/// keeps the game whose session it confirmed, and brings the ball, its call and the full-screen
/// watch along. GUI thread.
class FloatPlayEntry : public QObject {
    Q_OBJECT

public:
    /// What play needs of the ball, the page's call and the reports; all must be set.
    struct Ball {
        /// Builds the ball when it is not yet; false when it cannot be.
        std::function<bool()> ready;
        std::function<void(bool running)> setGameRunning;
        /// Shows or hides the ball without touching the switch.
        std::function<void(bool visible, const QString& reason)> show;
        /// Tells the float window's observers whether the ball shows.
        std::function<void(bool visible)> announceVisible;
        /// Brings back the host window, when the ball hides as play ends.
        std::function<void()> openHost;
        /// The call state the ball shows.
        std::function<bool()> callActive;
        /// Starts the page's call as play begins, unless it runs.
        std::function<void()> startCall;
        /// Ends the ball's call and the page's with it.
        std::function<void()> endCall;
        /// Tells the user that no known game runs.
        std::function<void(const QString& hint)> showHint;
        std::function<void(const char* cue)> cue;
        /// Counts a click of the toggle, by whether play ran.
        std::function<void(bool playing)> reportToggle;
        std::function<void(const QString& gameId)> reportGameEnd;
        /// Sends the recent logs, saying why.
        std::function<void(const QString& reason)> uploadLogs;
        /// True while any configured process of the game runs.
        std::function<bool(const QString& gameId)> gameStillRunning;
    };

    /// `session` and `watch` outlive the entry.
    FloatPlayEntry(PlaySession& session, FloatFullscreenWatch& watch, Ball ball,
                   QObject* parent = nullptr);

    /// The game whose play session this entry confirmed; empty outside play.
    QString currentGameId() const { return m_currentGameId; }

    /// A known game's process started (`method` says how it entered play) or its process ended.
    void onGameProcessStarted(const QString& gameId, int method);
    void onGameProcessStopped(const QString& gameId);
    /// The ball's toggle, which counts its click, and the play hotkey.
    void onToggleClicked();
    void toggle(PlayOrigin origin);
    void startPlay();
    void endPlay();

    /// True while any configured process of the game runs.
    static bool isGameStillRunning(const QString& gameId);

private:
    void confirmStart(bool granted, const QString& gameId, const QString& method);
    /// Shows the ball after play as the switch says, or brings back the host; the switch.
    bool leavePlay(const char* reason);

    PlaySession& m_session;
    FloatFullscreenWatch& m_watch;
    Ball m_ball;
    /// Who asked for the last start or end of play from the float window.
    PlayOrigin m_origin = PlayOrigin::Ball;
    bool m_ending = false;
    QString m_currentGameId;
    QString m_lastRunningGameId;
};

}
