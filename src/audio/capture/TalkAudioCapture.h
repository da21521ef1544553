#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

class DefaultAudioDevices;
class QAudioSource;
class QIODevice;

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

signals:
    void amplitudeChanged(double amplitude);
    void captureError(QString errorMessage);

private:
    void onAudioReady();
    void releaseSource();

    DefaultAudioDevices* m_devices;
    QAudioSource* m_source = nullptr;
    QIODevice* m_input = nullptr;
    QMetaObject::Connection m_readyReadConnection;
    QAudioFormat m_format;
    double m_amplitude = 0.0;
    QByteArray m_take;
};
