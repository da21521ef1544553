#pragma once

#include <QAudio>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

class AudioDeviceWatcher;
class QAudioSink;
class QIODevice;
class QTimer;

/// The format of the PCM that a player takes: sample format, channels and rate.
using PcmPlaybackParams = QAudioFormat;

/// Plays raw PCM chunks on the default output. Chunks may come faster or slower than real time:
/// they wait in a queue that a 20 ms timer feeds into the output, never more than 250 ms ahead.
///
/// The output is the one `AudioDeviceWatcher` has cached; while its first probe runs, chunks are
/// held back (up to 16 MiB) and play once it has answered. By default the player moves to a new
/// default output, dropping what was queued. GUI thread only.
///
/// Order of use: `setAudioParams` (or `rebuildSink`), then `playPCMData`; after `stop` one of the
/// two must run again before more audio is accepted.
class RawAudioPlayer : public QObject {
    Q_OBJECT

public:
    static constexpr int kFeedIntervalMs = 20;
    static constexpr qint64 kAheadUs = 250000;
    static constexpr qsizetype kMaxHeldBack = 16 * 1024 * 1024;

    explicit RawAudioPlayer(QObject* parent = nullptr);
    ~RawAudioPlayer() override;

    /// Bit depths 8, 16 and 32; anything else, or a rate or channel count below 1, gives an
    /// invalid format.
    static PcmPlaybackParams makeFormat(int sampleRate, int channels, int bitDepth);

    /// False for an invalid format. The same format again leaves an open output alone.
    bool setAudioParams(const PcmPlaybackParams& format);
    /// 0 when nothing was written yet (an empty chunk, or held back for the first probe), the
    /// bytes written now, or -1 when the chunk was refused or the output failed.
    qint64 playPCMData(const QByteArray& data);
    /// Stops and drops everything queued.
    void stop();
    /// Makes sure an output is open on the current default device.
    bool rebuildSink();
    /// From 0 to 1.
    void setVolume(double volume);
    double volume() const { return m_volume; }
    /// A voice call turns this off, because it rebuilds the output itself.
    void setFollowDefaultOutput(bool follow) { m_followDefaultOutput = follow; }

    bool isPlaying() const { return m_isPlaying; }
    /// The output went active since playback last finished.
    bool wasActive() const { return m_wasActive; }
    bool isWaitingForInitialOutput() const { return m_waitingForInitialOutput; }
    /// Bytes queued that the output has not taken yet.
    qsizetype pendingBytes() const { return m_pending.size(); }
    QByteArray sinkDeviceId() const { return m_sinkDeviceId; }

signals:
    void stateChanged(QAudio::State state);
    /// Once each time the output runs dry after it played.
    void playbackFinished();
    /// A text for the user: no output, it would not open, a write failed or it broke off.
    void outputDeviceFailed(const QString& reason);

public slots:
    void handleStateChanged(QAudio::State state);
    void onDefaultOutputChanged(const QByteArray& deviceId, const QString& description);
    void onInitialOutputReady();

protected:
    /// Runs at the end of `stop` and of every teardown of the output.
    virtual void onPlaybackStopped() {}
    /// Null without an output.
    QAudioSink* sink() const { return m_sink; }
    /// Bytes the output holds that it has not played yet.
    qint64 bytesInSink() const;

private:
    /// The watcher of the system's outputs, followed from the first call on. The player asks for
    /// it only once it is given audio to play, so that making one (a room's voice, at start-up)
    /// loads nothing of the system's sound yet.
    AudioDeviceWatcher* devices();
    bool initializeAudio();
    void cleanup();
    /// Drops what plays and what waits to, and tells `onPlaybackStopped`.
    void forgetPlayback();
    qint64 drainPending();
    qint64 aheadBytes() const;

    PcmPlaybackParams preferred_format_;
    QAudioSink* m_sink = nullptr;
    QIODevice* io_device_ = nullptr;
    bool m_isPlaying = false;
    bool m_waitingForInitialOutput = false;
    bool m_wasActive = false;
    QByteArray m_pending;
    QTimer* m_feedTimer = nullptr;
    bool m_draining = false;
    QByteArray m_sinkDeviceId;
    QString m_sinkDeviceDescription;
    bool m_followDefaultOutput = true;
    bool m_followingDevices = false;
    double m_volume = 1.0;
    /// Bytes the open output has taken since it started.
    qint64 m_bytesWritten = 0;
};
