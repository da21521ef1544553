#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

/// Replays 16 kHz mono 16-bit samples as real-time uplink frames of 100 ms, paced on the wall
/// clock: a late tick sends the frames that are due, at most two at a time. Its own thread.
class DebugWavUplink : public QObject {
    Q_OBJECT

public:
    static constexpr int kFrameBytes = 3200;
    static constexpr int kIntervalMs = 100;
    static constexpr int kBytesPerSecond = 32000;
    static constexpr int kMaxFramesPerTick = 2;

    explicit DebugWavUplink(QObject* parent = nullptr);
    ~DebugWavUplink() override;

    /// Reads the samples of a PCM 16000 Hz mono 16-bit WAV file. False, with a text for the user
    /// in `error`, for anything else.
    static bool loadWavPcm(const QString& filePath, QByteArray* pcm, QString* error);

    void setPcm(const QByteArray& pcm);
    void start();
    void pause();
    void resume();
    void stop();
    bool isRunning() const { return m_running; }
    bool isPaused() const { return m_paused; }
    bool isLoaded() const { return m_loaded; }
    /// Bytes of the samples already sent.
    int offset() const { return m_offset; }

signals:
    /// `startMs` is the frame's place in the recording.
    void frameReady(const QByteArray& pcm, qlonglong startMs);
    void finished();

private:
    void onTick();
    void end();
    qint64 startMsAt(int offset) const;

    QTimer* m_frameTimer = nullptr;
    QByteArray m_pcm;
    QElapsedTimer m_clock;
    int m_offset = 0;
    qint64 m_framesSent = 0;
    bool m_running = false;
    bool m_paused = false;
    bool m_loaded = false;
};
