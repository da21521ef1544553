#pragma once

#include "proto/push_common.pb.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

namespace lumiaro::buddy {

class PlayVision;

/// The record of the play session, in which the character accompanies the user in one game.
/// It changes on the GUI thread; the accessors may be called from any.
class BuddyPlayStatus : public QObject {
    Q_OBJECT

public:
    /// Empty, with a start time of 0, while nothing is played.
    struct Session {
        QString gameId;
        QString id;
        qint64 startTimeMs = 0;
    };

    static BuddyPlayStatus& instance();

    bool playing() const { return m_playing; }
    /// The three values below as one consistent copy.
    Session session() const;
    QString currentGameId() const { return session().gameId; }
    QString gameSessionId() const { return session().id; }
    qint64 sessionStartTimeMs() const { return session().startTimeMs; }
    /// The id of the session that `StopPlaying` ended last.
    QString lastGameSessionId() const;

    /// Records a new session for `gameId`, which every request names from now on.
    void beginSession(const QString& gameId);
    /// Emits `playingChanged` on a change.
    void SetPlaying(bool playing);
    /// Safe when no session runs.
    void StopPlaying();
    /// For whoever refuses a start themselves.
    void emitPlayLaunchFinished();

    /// The game vision, set by the application; without one a session plays with neither
    /// capture nor clips.
    void setVision(PlayVision* vision);
    PlayVision* vision() const { return m_vision; }

signals:
    void playingChanged(bool playing);
    void energyPopupRequested(const nexo::qz::common::ConsumeQualifyContent& content);
    void playLaunchStateChanged(bool launching);
    void resourceDownloadProgress(int gameId, int percent, bool finished);

private:
    BuddyPlayStatus() = default;

    std::atomic<bool> m_playing = false;
    mutable std::mutex m_mutex;
    Session m_session;
    QString m_lastGameSessionId;
    PlayVision* m_vision = nullptr;
};

}
