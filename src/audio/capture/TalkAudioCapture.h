#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class DefaultAudioDevices;
namespace platform {
class AudioCapture;
}

/// The text shown when no microphone is there to record with.
extern const char* const noMicrophoneText;

/// One push-to-talk take: 16 kHz mono 16-bit PCM from the default input, collected while the
/// talk control is held, with a smoothed level for the wave. GUI thread only.
class TalkAudioCapture : public QObject {
    Q_OBJECT
public:
    /// `devices` null: `DefaultAudioDevices::process`.
    explicit TalkAudioCapture(QObject* parent = nullptr, DefaultAudioDevices* devices = nullptr);
    ~TalkAudioCapture() override;

    /// Begins a fresh take; true when recording runs.
    bool startCapture();
    /// Ends the take and hands it over; empty when nothing was recording or it was under 0.2 s.
    QByteArray stopCapture();

    bool isCapturing() const { return m_source != nullptr; }
    /// A take is recognised only from 0.2 s (6400 bytes) on.
    static bool isLongEnough(qsizetype bytes);

signals:
    void amplitudeChanged(double amplitude);
    void captureError(QString errorMessage);

private:
    void onAudioReady();
    void releaseSource();

    DefaultAudioDevices* m_devices;
    std::unique_ptr<platform::AudioCapture> m_source;
    /// A call of onAudioReady is queued; at most one at a time.
    std::atomic<bool> m_readQueued{false};
    double m_amplitude = 0.0;
    QByteArray m_take;
};
