#pragma once

#include <QByteArray>
#include <QObject>

namespace lumiaro {

/// The mouth substitute: the character speaks in the user's game voice chat through the virtual
/// cable that the game hears as its microphone. The chat room hands it the character's speech as
/// it arrives; the float ball and the chat page switch it through its view model. GUI thread.
class IMouthSubstituteService : public QObject {
    Q_OBJECT

public:
    enum ErrorCode {
        kOk = 0,
        kVBCableMissing = 1,
        kDeviceLost = 2,
        kBotDisconnected = 3,
        kMixerStartFailed = 4,
        kMicCaptureFailed = 5,
    };
    Q_ENUM(ErrorCode)

    using QObject::QObject;
    ~IMouthSubstituteService() override = default;

    /// Takes the cable and the microphone; true when the service runs afterwards.
    virtual bool start() = 0;
    virtual void stop() = 0;
    /// Switching on starts the service first; switching off keeps it running.
    virtual void setMouthEnabled(bool enabled) = 0;
    virtual bool isMouthEnabled() const = 0;
    virtual bool isRunning() const = 0;
    /// An output whose name contains "CABLE Input" is there now.
    virtual bool isVbCableAvailable() const = 0;
    /// Mixes the character's voice into the uplink. Refused, with a log line, while the service
    /// does not run, for a rate other than 24000 or 48000 Hz, or for more than one channel.
    virtual void feedBotTts(const QByteArray& pcm, int sampleRate, int channels) = 0;
    /// The character's connection ended: the mouth switches off, the service keeps running.
    virtual void onBotDisconnected() = 0;

signals:
    void started();
    void stopped();
    void mouthEnabledChanged(bool enabled);
    void deviceLost();
    void errorOccurred(lumiaro::IMouthSubstituteService::ErrorCode errorCode);
};

}
