#pragma once

#include "game/PlayModelFetch.h"
#include "game/session/PlayVision.h"
#include "platform/desktop/WindowHandle.h"
#include "proto/push_common.pb.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class NyoPbRequest;
class QWidget;

namespace lumiaro {
class PlayMediaUrlService;
class PlayTimer;
}

namespace lumiaro::buddy {

class PlayEnergyCheck;
struct SpeechVideoChunk;
class PlayVision;

/// The record and the controller of the play session, in which the character accompanies the
/// user in one game: whether a session may start, the start (recognition resources, sign-in,
/// permission, capture, detection, energy), the ids the rest of the program reads, and the end.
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
    using Done = std::function<void(bool)>;
    /// The id of a known game that runs, or empty; and the first listed game's id, or empty.
    struct GameLookup {
        std::function<QString()> runningGameId;
        std::function<QString()> firstListedGameId;
    };

    /// Who reports a session's game-in and game-out; each call names the game. The game-out
    /// comes while the session id is still set.
    struct PlayReports {
        std::function<void(const QString& gameId)> gameIn;
        std::function<void(const QString& gameId)> gameOut;
    };

    /// The application makes the program's one and hands it down to whoever shows or reads the
    /// session; a test builds its own.
    explicit BuddyPlayStatus(QObject* parent = nullptr);
    ~BuddyPlayStatus() override;

    /// The session's clock, which app/ runs with the session.
    PlayTimer& clock() const { return *m_clock; }
    /// The session's pending strategy medium, forgotten at every change of the play state. Made
    /// at its first use, so that it hears a change of the play state after those who were
    /// connected before it. GUI thread.
    PlayMediaUrlService& media() const;

    /// The game vision, set by the application; without one a session plays with neither
    /// capture nor recognition, and the permission counts as granted.
    void setVision(PlayVision* vision);
    /// Asks for the energy of each new session; without one every session may go on.
    void setEnergyCheck(PlayEnergyCheck* check) { m_energyCheck = check; }
    PlayVision* vision() const { return m_vision; }
    void setGameLookup(GameLookup lookup);
    /// Without reports no game-in or game-out is sent.
    void setPlayReports(PlayReports reports) { m_reports = std::move(reports); }

    bool playing() const { return m_playing; }
    /// The three values below as one consistent copy.
    Session session() const;
    QString currentGameId() const { return session().gameId; }
    QString gameSessionId() const { return session().id; }
    qint64 sessionStartTimeMs() const { return session().startTimeMs; }
    /// The id of the session that `StopPlaying` ended last.
    QString lastGameSessionId() const;
    QString modelVersion() const
    {
        return m_fetch->bundles() ? m_fetch->bundles()->version : QString();
    }

    /// Starts a session for `gameId` (the running or first listed game when empty); `done` runs
    /// once: true when play runs or goes on, false when it was refused. `host` is not used.
    void StartPlaying(QWidget* host, const QString& gameId, Done done);
    /// The second half of the start: sign-in, permission, session.
    void DoStartPlaying(QWidget* host, const QString& gameId, Done done);

    /// Records a new session for `gameId`, which every request names from now on.
    void beginSession(const QString& gameId);
    /// Emits `playingChanged` on a change; becoming true checks the user's energy.
    void SetPlaying(bool playing);
    /// Safe when no session runs; also answers false at once to every start still fetching its
    /// model or waiting for the permission, which then goes no further.
    void StopPlaying();
    /// Binds the capture to `window`; true when capture runs on it.
    bool ensureCapturer(platform::WindowHandle window);
    /// For whoever refuses a start themselves.
    void emitPlayLaunchFinished();
    void clearPendingVideoFrames();
    /// The clip chunks waiting for the next audio frame; they are then gone. Empty without a
    /// vision.
    std::vector<SpeechVideoChunk> takePendingVideoFrames();
    /// The character began to speak: a clip of the game goes with the speech.
    void onMsgEventStartSpeaking();

signals:
    void playingChanged(bool playing);
    void energyPopupRequested(const nexo::qz::common::ConsumeQualifyContent& content);
    void playLaunchStateChanged(bool launching);
    void resourceDownloadProgress(int gameId, int percent, bool finished);

private:
    using Bundles = PlayModelFetch::Bundles;
    using VersionDone = PlayModelFetch::VersionDone;
    using ConfigDone = PlayModelFetch::ConfigDone;
    using KeyDone = PlayModelFetch::KeyDone;
    using BundlesDone = PlayModelFetch::BundlesDone;

    /// When a session plays, says why it goes on unchanged and answers `done` with true.
    bool keepsRunningSession(const QString& gameId, const Done& done);
    /// Keeps `done` of a start that waits for its model (or, when `asking`, for the permission)
    /// until it is taken back by `takeStart` or answered by the end of play.
    quint64 holdStart(const QString& gameId, bool asking, Done done);
    /// The held answer of `start`, or nothing when the end of play has given it already.
    Done takeStart(quint64 start);
    void answerHeldStarts();
    void onPermission(int status, const QString& gameId, quint64 start);
    void openSession(const QString& gameId);
    void checkEnergy(const QString& sessionId);
    void stopCaptureLocked();

    // The recognition resources; each step hands on to the fetch, whose chain runs through them.
    void fetchModel(int gameId, Done done);
    void getModelVersion(int gameId, VersionDone done);
    void pullModelConfig(int gameId, const std::string& version, ConfigDone done);
    void getDecryInfo(int gameId, const QString& version, KeyDone done);
    void downloadEncryptedBundles(int gameId, const QString& commonUrl, const QString& gameUrl,
                                  BundlesDone done);

    std::atomic<bool> m_playing = false;
    bool m_starting = false;
    /// A start that waits for its model or for the permission; the end of play answers it.
    struct HeldStart {
        QString gameId;
        bool asking = false;
        Done done;
    };
    std::map<quint64, HeldStart> m_heldStarts;
    quint64 m_lastStart = 0;
    PlayVision* m_vision = nullptr;
    PlayEnergyCheck* m_energyCheck = nullptr;
    GameLookup m_games;
    PlayReports m_reports;
    NyoPbRequest* m_request = nullptr;
    PlayTimer* m_clock = nullptr;
    mutable std::unique_ptr<PlayMediaUrlService> m_media;
    /// Made after the request sender, so that it is deleted after it.
    PlayModelFetch* m_fetch = nullptr;
    mutable std::mutex m_mutex;
    Session m_session;
    QString m_lastGameSessionId;
    std::mutex m_captureMutex;
    platform::WindowHandle m_captureWindow = platform::WindowHandle::none;
};

}
