#pragma once

#include "audio/mouth/IMouthSubstituteService.h"

#include <QPointer>

class RawAudioCapture;

namespace lumiaro {

class AudioBridge;
class AudioBridgeManager;
class UplinkMixer;
class VoiceChanger;

/// The mouth substitute over the virtual cable that it shares with the voice changer: while it
/// runs it holds the cable and the microphone; the character's speech goes in while the mouth is
/// on, and the user's own microphone goes in unless the voice changer already feeds it, disguised.
/// GUI thread.
class MouthSubstituteService : public IMouthSubstituteService {
    Q_OBJECT

public:
    /// It feeds the cable through `bridges`, which outlives it. `voiceChanger`, when there is one,
    /// decides whether the microphone goes in; it may go first.
    explicit MouthSubstituteService(AudioBridgeManager& bridges,
                                    VoiceChanger* voiceChanger = nullptr,
                                    QObject* parent = nullptr);
    ~MouthSubstituteService() override;

    bool start() override;
    void stop() override;
    void setMouthEnabled(bool enabled) override;
    bool isMouthEnabled() const override { return mouth_enabled_; }
    bool isRunning() const override { return running_; }
    bool isVbCableAvailable() const override;
    void feedBotTts(const QByteArray& pcm, int sampleRate, int channels) override;
    void onBotDisconnected() override;

    /// The mixer of the current or the last run; null before the first start.
    UplinkMixer* mixer() const;
    /// Whether the microphone is routed into the mixer now.
    bool isMicRouted() const { return mic_routed_; }

public slots:
    void onDeviceLost();
    void onVoiceChangerEnabledChanged(bool voiceChangerEnabled);

private:
    bool voiceChangerOn() const;
    void applyMicRouting();
    void applyMixMode();
    /// The character's speech queued for the cable, which may be seconds ahead of what the game
    /// hears, is not played once the mouth is off.
    void dropQueuedSpeech();

    AudioBridgeManager& bridges_;
    bool running_ = false;
    bool mouth_enabled_ = false;
    bool mic_routed_ = false;
    QPointer<VoiceChanger> voice_changer_;
    QPointer<AudioBridge> bridge_;
    QPointer<UplinkMixer> mixer_;
    QPointer<RawAudioCapture> capture_;
};

}
