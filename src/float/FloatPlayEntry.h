#pragma once

#include "game/PlayFollowView.h"
#include "game/PlayState.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace lumiaro {

class FloatFullscreenWatch;
class PlaySession;

/// The float window's hands in play: it performs what the play session's owner decides for a
/// known game's start or end and for the play toggle (the ball, its call, the full-screen watch,
/// the hint, the cue and the reports), and hands those inputs to the owner with their origin.
/// GUI thread.
class FloatPlayEntry : public QObject, private PlayFollowView {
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

    /// Performs the owner's play follow from now on. `session` and `watch` outlive the entry.
    FloatPlayEntry(PlaySession& session, FloatFullscreenWatch& watch, Ball ball,
                   QObject* parent = nullptr);
    ~FloatPlayEntry() override;

    /// The game whose play session the owner confirmed here; empty outside play.
    QString currentGameId() const;

    /// A known game's process started (`method` says how it entered play) or its process ended.
    void onGameProcessStarted(const QString& gameId, int method);
    void onGameProcessStopped(const QString& gameId);
    /// The ball's toggle, which counts its click, and the play hotkey.
    void onToggleClicked();
    void toggle(PlayOrigin origin);
    /// The two halves of the toggle, for whoever asked last.
    void startPlay();
    void endPlay();

    /// True while any configured process of the game runs.
    static bool isGameStillRunning(const QString& gameId);

private:
    bool ballReady() override { return m_ball.ready(); }
    bool startFullscreenWatch() override;
    bool stopFullscreenWatch() override;
    void setGameRunning(bool running) override { m_ball.setGameRunning(running); }
    void showBall(bool visible, const QString& reason) override { m_ball.show(visible, reason); }
    void announceVisible(bool visible) override { m_ball.announceVisible(visible); }
    void openHost() override { m_ball.openHost(); }
    bool callActive() override { return m_ball.callActive(); }
    void startCall() override { m_ball.startCall(); }
    void endCall() override { m_ball.endCall(); }
    void showHint(const QString& hint) override { m_ball.showHint(hint); }
    void playCue(const char* cue) override { m_ball.cue(cue); }
    void reportToggle(bool playing) override { m_ball.reportToggle(playing); }
    void reportGameEnd(const QString& gameId) override { m_ball.reportGameEnd(gameId); }
    void uploadLogs(const QString& reason) override { m_ball.uploadLogs(reason); }
    bool gameStillRunning(const QString& gameId) override
    {
        return m_ball.gameStillRunning(gameId);
    }

    PlaySession& m_session;
    QPointer<PlaySession> m_sessionAlive;
    FloatFullscreenWatch& m_watch;
    Ball m_ball;
};

}
