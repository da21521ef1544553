#pragma once

#include "audio/capture/EnergyVad.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QString>

class DefaultAudioDevices;
class WasapiCommCapture;
class WebRtcApmCapture;

/// The microphone of voice calls and of the voice changer: 16 kHz mono 16-bit PCM in 10 ms
/// multiples, echo-cancelled by the system where it can be trusted and otherwise by our own
/// canceller against what the default output plays, with voice activity and a smoothed level.
/// Lives on the GUI thread.
class RawAudioCapture : public QObject {
    Q_OBJECT
public:
    /// `devices` null: `DefaultAudioDevices::process`.
    explicit RawAudioCapture(QObject* parent = nullptr, DefaultAudioDevices* devices = nullptr);
    ~RawAudioCapture() override;

    /// True when capture runs; false, with `captureError`, without a microphone or when it
    /// cannot be opened.
    bool startCapture();
    void stopCapture();
    /// Frames that arrive while muted are dropped; muting first sends what is already captured.
    void setMuted(bool muted);

    bool isMuted() const { return m_muted; }
    bool isCapturing() const { return m_capturing; }
    /// Our own echo canceller runs on the frames.
    bool isWebRtcApmActive() const;

public slots:
    void onDefaultOutputChanged(const QByteArray& deviceId, const QString& description);
    void onInitialOutputReady();
    void onSystemCaptureData(const QByteArray& data);
    void onSystemCaptureFailed(const QString& reason);

signals:
    void rawDataReceived(QByteArray data);
    void voiceActivityStarted();
    void voiceActivityStopped();
    void captureError(QString errorMessage);
    void amplitudeChanged(double amplitude);

private:
    bool openCommunicationsCapture();
    void selectEchoCancellation(const char* reason, bool outputChanged);
    void checkOutputDevice(const char* reason);
    void logAudioInputs();

    DefaultAudioDevices* m_devices;
    QAudioFormat m_format;
    bool m_muted = false;
    bool m_capturing = false;
    WasapiCommCapture* m_comm = nullptr;
    WebRtcApmCapture* m_apm = nullptr;
    double m_amplitude = 0.0;
    EnergyVad m_vad{"Post-APM"};
};

/// The environment asks for our own echo canceller even where the system's can be trusted.
bool isWebRtcApmForced();
