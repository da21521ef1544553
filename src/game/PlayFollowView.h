#pragma once

#include <QString>

namespace lumiaro {

/// What the float window does when the play session's owner tells it to; it decides none of it.
/// GUI thread.
class PlayFollowView {
public:
    virtual ~PlayFollowView() = default;

    /// Builds the ball when it is not yet; false when it cannot be.
    virtual bool ballReady() = 0;
    /// Starts or stops the watch for an exclusive full-screen game; true when it changed.
    virtual bool startFullscreenWatch() = 0;
    virtual bool stopFullscreenWatch() = 0;
    /// The ball shows play or not.
    virtual void setGameRunning(bool running) = 0;
    /// Shows or hides the ball without touching the switch.
    virtual void showBall(bool visible, const QString& reason) = 0;
    /// Tells the float window's observers whether the ball shows.
    virtual void announceVisible(bool visible) = 0;
    /// Brings back the host window, when the ball hides as play ends.
    virtual void openHost() = 0;
    /// The call state the ball shows.
    virtual bool callActive() = 0;
    /// Starts the page's call as play begins, unless it runs.
    virtual void startCall() = 0;
    /// Ends the ball's call and the page's with it.
    virtual void endCall() = 0;
    /// Tells the user that no known game runs.
    virtual void showHint(const QString& hint) = 0;
    virtual void playCue(const char* cue) = 0;
    /// Counts a click of the play toggle, by whether play ran.
    virtual void reportToggle(bool playing) = 0;
    virtual void reportGameEnd(const QString& gameId) = 0;
    /// Sends the recent logs, saying why.
    virtual void uploadLogs(const QString& reason) = 0;
    /// True while any configured process of the game runs.
    virtual bool gameStillRunning(const QString& gameId) = 0;
};

}
