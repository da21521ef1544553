#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

class QAudioOutput;
class QTimer;
class RemoteMediaFetch;

namespace lumiaro::media {

/// The playback engine behind the program's video players. It plays only local files and HTTP(S)
/// addresses, the latter fetched whole through the program's network, which checks the server's
/// certificate, into a temporary file that the player reads and that goes with the source. It
/// remembers whether the user asked for playback while media still loads, lets seeks reach the
/// player at most once per 150 ms, and survives slots of its own signals that load another source,
/// clear it or delete the controller. GUI thread only.
class MediaPlaybackController : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeekIntervalMs = 150;
    static constexpr float kInitialVolume = 0.5f;

    explicit MediaPlaybackController(QObject* parent = nullptr);

    QMediaPlayer* player() const { return m_player; }
    QAudioOutput* audioOutput() const { return m_audioOutput; }
    bool hasPendingSeek() const { return m_pendingSeek; }
    qint64 pendingSeekPosition() const { return m_pendingSeekPosition; }
    /// The user wants playback; while media loads this is the intent, not the player's state.
    bool playRequested() const { return m_playRequested; }
    /// A remote medium is on its way; the player has no source until it is here.
    bool isFetching() const;

    /// Loads `url` and starts playing it. False, with `errorOccurred`, for an address that is
    /// neither a readable local file nor HTTP(S); the player then keeps what it had. A remote
    /// medium that cannot be fetched, or comes from a server nobody vouches for, is reported by
    /// `errorOccurred` with the network's reason and leaves the player empty.
    bool setSource(const QUrl& url);
    void clearSource();
    /// The player has a source that is loaded far enough to play or seek.
    bool isMediaReady() const;

signals:
    void sourceChanged(const QUrl& source);
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void positionChanged(qint64 position_ms);
    void seekRequested(qint64 position_ms);
    void durationChanged(qint64 duration_ms);
    void seekableChanged(bool seekable);
    void volumeChanged(float volume);
    void mutedChanged(bool muted);
    void errorOccurred(const QString& message);

public slots:
    void play();
    void pause();
    void stop();
    void togglePlayback();
    /// From the start, when the media is ready.
    void replay();
    /// Bounded to the duration; a burst reaches the player first at once, then at the latest.
    void seek(qint64 position_ms);
    void setVolume(float volume);
    void setMuted(bool muted);

private:
    void relayPlaybackState(QMediaPlayer::PlaybackState state);
    void applyPendingSeek();
    void forgetPendingSeek();
    /// Empty when the address may be played, else the reason for the user.
    QString rejectionOf(const QUrl& url) const;
    void startFetch(const QUrl& url);
    void playFetched();
    void dropFetch();

    QMediaPlayer* m_player;
    QAudioOutput* m_audioOutput;
    QTimer* m_seekTimer;
    RemoteMediaFetch* m_fetch = nullptr;
    quint64 m_generation = 0;
    qint64 m_pendingSeekPosition = 0;
    bool m_pendingSeek = false;
    bool m_playRequested = false;
};

}
