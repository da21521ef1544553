#pragma once

#include "game/PlayState.h"

#include <QString>

namespace lumiaro {

class PlaySession;
class PlayFollowView;

/// The play session's owner as the float window follows it: it decides what a known game's start
/// or end, the ball's play toggle and the play hotkey do to play (the repeated start, the hold
/// or refusal of a start while the audio output is missing, the start and its confirmation, the
/// end), keeps the game whose start it confirmed, and tells the float window what to show. The
/// session makes it; the float window performs what it is told. GUI thread.
class PlayFollow {
public:
    /// `session` outlives it.
    explicit PlayFollow(PlaySession& session);

    /// The float window that performs what play asks of it; none, and nothing is shown. Only the
    /// view that is set takes itself back.
    void setView(PlayFollowView* view);
    void dropView(const PlayFollowView* view);

    /// The game whose play session was confirmed here; empty outside play.
    QString currentGameId() const { return m_currentGameId; }

    /// A known game's process started (`method` says how it entered play) or its process ended.
    void gameProcessStarted(const QString& gameId, int method);
    void gameProcessStopped(const QString& gameId);
    /// The play toggle of `origin`: the ball's (counted as a click) or the hotkey's. Nothing
    /// unless the ball can be built. Its start, and the scan for the game it plays, go through
    /// the float window's entry on the session.
    void toggle(PlayOrigin origin);
    /// The two halves of the toggle, for `origin`.
    void startPlay(PlayOrigin origin);
    void endPlay(PlayOrigin origin);
    /// The same for whoever asked last (the ball until someone else did).
    void startPlay() { startPlay(m_origin); }
    void endPlay() { endPlay(m_origin); }

private:
    void confirmStart(bool granted, const QString& gameId, const QString& method);
    /// Shows the ball after play as the switch says, or brings back the host; the switch.
    bool leavePlay(const char* reason);
    bool ballReady() const;

    PlaySession& m_session;
    PlayFollowView* m_view = nullptr;
    /// Who asked for the last start or end of play from the float window.
    PlayOrigin m_origin = PlayOrigin::Ball;
    bool m_ending = false;
    QString m_currentGameId;
    QString m_lastRunningGameId;
};

}
