#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QString>

struct VyrDownloadResult;

namespace lumiaro {

/// Plays a silent looping video behind a page: a remote one is downloaded into the cache first.
/// After the first playback failure it stays on the static image until the source changes or the
/// program restarts. GUI thread only.
class BackgroundVideoController : public QObject {
    Q_OBJECT
public:
    explicit BackgroundVideoController(QObject* parent = nullptr);
    ~BackgroundVideoController() override;

    /// An address, a local path or a ":/" resource path; empty stops the video.
    void setSource(const QString& source);
    QString source() const { return m_source; }
    /// The video output item the player renders into.
    void setVideoOutput(QObject* output);
    void clearVideoOutput();
    /// Playback is wanted (the default); no longer wanted pauses the video, and becoming wanted
    /// again resumes it.
    void setActive(bool active);
    /// Wants playback and plays, unless there is no source or the video has fallen back.
    void play();
    bool inFallback() const { return m_fallback; }
    /// The player holds a video of the current source: not while a download is pending, after it
    /// failed or after the video fell back to the still image.
    bool holdsVideo() const;
    /// Created on first need; hosts stop it through here.
    QMediaPlayer* player() const { return m_player; }

    void startLocalPlayback(const QString& path);
    void handlePlaybackError(int error, const QString& message);

    /// Where remote videos are downloaded; empty when no writable location exists.
    static QString cacheDir();
    /// The folder of `address`'s video inside `cacheDir`, named by a digest of the address without
    /// its query, so that two addresses that end in the same file name never share a file, while
    /// one whose token changes finds the video it downloaded before; empty without a
    /// `cacheDir`. A video that was cached under its bare name straight in `cacheDir` moves in
    /// the first time an address of that name asks, and no other address finds it there after.
    static QString cacheDirFor(const QUrl& address);
    /// ":/" resource paths become "qrc:" addresses, other texts addresses or local files.
    static QUrl toMediaUrl(const QString& path);
    /// The player's source, status, position and local file, for failure reports.
    static QString describePlayerState(const QMediaPlayer* player);

signals:
    void playbackStarted();
    void playbackFailed();
    void playbackUnavailable(const QString& reason);

private:
    void ensurePlayer();
    void startDownload(const QString& source);
    void onDownloadFinished(const QString& requested, const VyrDownloadResult& result);
    /// Playback is wanted and the player holds a video to play.
    bool canStart() const;
    void onMediaStatusChanged(QMediaPlayer::MediaStatus status);
    void onPlaybackStateChanged(QMediaPlayer::PlaybackState state);

    QMediaPlayer* m_player = nullptr;
    QString m_source;
    /// The cached file the current remote source plays from until it has loaded; empty for a
    /// local source.
    QString m_downloadedFile;
    bool m_active = true;
    QPointer<QObject> m_videoOutput;
    bool m_fallback = false;
};

}
