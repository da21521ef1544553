#include "voicechanger/MouthSubstituteService.h"

#include "audio/bridge/AudioBridge.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "audio/capture/RawAudioCapture.h"
#include "core/log/Log.h"
#include "voicechanger/UplinkMixer.h"
#include "voicechanger/VoiceChanger.h"

namespace lumiaro {

namespace {

constexpr const char* kTag = "mouth";

const char* yesNo(bool value)
{
    return value ? "true" : "false";
}

}

MouthSubstituteService::MouthSubstituteService(AudioBridgeManager& bridges,
                                               VoiceChanger* voiceChanger, QObject* parent)
    : IMouthSubstituteService(parent)
    , bridges_(bridges)
    , voice_changer_(voiceChanger)
{
    writeLog(LogInfo, kTag, "constructed");
}

MouthSubstituteService::~MouthSubstituteService()
{
    if (running_)
        stop();
    writeLog(LogInfo, kTag, "destructed");
}

UplinkMixer* MouthSubstituteService::mixer() const
{
    return mixer_.data();
}

bool MouthSubstituteService::isVbCableAvailable() const
{
    return !AudioBridge::FindVBCableDevice().isEmpty();
}

bool MouthSubstituteService::start()
{
    writeLog(LogInfo, kTag, "start() called (running_=%s)", yesNo(running_));
    if (running_) {
        writeLog(LogInfo, kTag, "start() noop: already running");
        return true;
    }
    if (!isVbCableAvailable()) {
        writeLog(LogWarning, kTag, "start() failed: VB-Cable not available");
        emit errorOccurred(kVBCableMissing);
        return false;
    }
    AudioBridgeManager& manager = bridges_;
    AudioBridge* bridge = manager.acquire();
    if (bridge == nullptr) {
        writeLog(LogError, kTag, "start() failed: cannot acquire AudioBridge");
        emit errorOccurred(kMixerStartFailed);
        return false;
    }
    bridge_ = bridge;

    connect(&manager, &AudioBridgeManager::deviceLost, this, &MouthSubstituteService::onDeviceLost,
            Qt::UniqueConnection);
    disconnect(&manager, &AudioBridgeManager::error, this, nullptr);
    connect(&manager, &AudioBridgeManager::error, this, [](const QString& message) {
        writeLog(LogWarning, kTag, "AudioBridgeManager error: %s", qUtf8Printable(message));
    });

    if (mixer_)
        mixer_->setBridge(bridge);
    else
        mixer_ = new UplinkMixer(bridge, this);

    if (!capture_)
        capture_ = new RawAudioCapture(this);
    disconnect(capture_, &RawAudioCapture::captureError, this, nullptr);
    connect(capture_, &RawAudioCapture::captureError, this, [this](const QString& message) {
        writeLog(LogWarning, kTag, "RawAudioCapture error: %s", qUtf8Printable(message));
        emit errorOccurred(kMicCaptureFailed);
    });
    // Without a microphone the character's speech still reaches the game.
    if (!capture_->startCapture()) {
        writeLog(LogWarning, kTag, "RawAudioCapture::startCapture() failed at start()");
        emit errorOccurred(kMicCaptureFailed);
    }

    if (voice_changer_)
        connect(voice_changer_.data(), &VoiceChanger::enabledChanged, this,
                &MouthSubstituteService::onVoiceChangerEnabledChanged, Qt::UniqueConnection);

    running_ = true;
    applyMicRouting();
    applyMixMode();
    emit started();
    writeLog(LogInfo, kTag, "start() succeeded, mouth_enabled_=%s", yesNo(mouth_enabled_));
    return true;
}

void MouthSubstituteService::stop()
{
    writeLog(LogInfo, kTag, "stop() called (running_=%s)", yesNo(running_));
    if (!running_)
        return;
    if (voice_changer_)
        disconnect(voice_changer_.data(), &VoiceChanger::enabledChanged, this,
                   &MouthSubstituteService::onVoiceChangerEnabledChanged);
    if (capture_)
        capture_->stopCapture();
    if (capture_ && mixer_)
        disconnect(capture_, &RawAudioCapture::rawDataReceived, mixer_,
                   &UplinkMixer::FeedMicCapture);
    mic_routed_ = false;
    if (mouth_enabled_)
        dropQueuedSpeech();
    // The mixer outlives the run; it must not write into a bridge the manager may delete now.
    if (mixer_)
        mixer_->setBridge(nullptr);
    bridges_.release();
    bridge_.clear();

    running_ = false;
    if (mouth_enabled_) {
        mouth_enabled_ = false;
        emit mouthEnabledChanged(false);
    }
    emit stopped();
    writeLog(LogInfo, kTag, "stop() completed");
}

void MouthSubstituteService::setMouthEnabled(bool enabled)
{
    writeLog(LogInfo, kTag, "setMouthEnabled(%s), current mouth_enabled_=%s, running_=%s",
             yesNo(enabled), yesNo(mouth_enabled_), yesNo(running_));
    if (enabled && !running_ && !start()) {
        writeLog(LogWarning, kTag, "setMouthEnabled(true) aborted: start() failed");
        return;
    }
    if (enabled == mouth_enabled_) {
        applyMixMode();
        return;
    }
    mouth_enabled_ = enabled;
    applyMixMode();
    if (!enabled)
        dropQueuedSpeech();
    emit mouthEnabledChanged(enabled);
}

void MouthSubstituteService::dropQueuedSpeech()
{
    if (bridge_)
        bridge_->ClearSamples();
}

bool MouthSubstituteService::voiceChangerOn() const
{
    return voice_changer_ && voice_changer_->isEnabled();
}

void MouthSubstituteService::applyMixMode()
{
    if (!mixer_)
        return;
    const int mode = !mouth_enabled_    ? UplinkMixer::kMicOnly
                     : voiceChangerOn() ? UplinkMixer::kSpeechOnly
                                        : UplinkMixer::kSpeechAndMic;
    mixer_->setMixMode(mode);
    writeLog(LogInfo, kTag, "Mix mode set to %d", mode);
}

void MouthSubstituteService::applyMicRouting()
{
    if (!capture_ || !mixer_)
        return;
    const bool wanted = !voiceChangerOn();
    if (wanted == mic_routed_)
        return;
    if (wanted) {
        connect(capture_, &RawAudioCapture::rawDataReceived, mixer_, &UplinkMixer::FeedMicCapture,
                Qt::UniqueConnection);
        writeLog(LogInfo, kTag, "mic routing connected (voice changer OFF)");
    } else {
        disconnect(capture_, &RawAudioCapture::rawDataReceived, mixer_,
                   &UplinkMixer::FeedMicCapture);
        writeLog(LogInfo, kTag, "mic routing disconnected (voice changer ON)");
    }
    mic_routed_ = wanted;
}

void MouthSubstituteService::feedBotTts(const QByteArray& pcm, int sampleRate, int channels)
{
    if (!running_) {
        writeLog(LogWarning, kTag, "feedBotTts() called but not running");
        return;
    }
    if (!mouth_enabled_)
        return;
    if (sampleRate != 24000 && sampleRate != 48000) {
        writeLog(LogWarning, kTag, "feedBotTts(): unsupported sample rate %d, dropping",
                 sampleRate);
        return;
    }
    if (channels != 1) {
        writeLog(LogWarning, kTag, "feedBotTts(): unsupported channels %d, dropping", channels);
        return;
    }
    if (mixer_)
        mixer_->FeedBotTts(pcm, sampleRate);
}

void MouthSubstituteService::onDeviceLost()
{
    writeLog(LogWarning, kTag, "onDeviceLost() called");
    if (!running_)
        return;
    stop();
    emit deviceLost();
    emit errorOccurred(kDeviceLost);
}

void MouthSubstituteService::onVoiceChangerEnabledChanged(bool voiceChangerEnabled)
{
    writeLog(LogInfo, kTag,
             "onVoiceChangerEnabledChanged: voiceChanger=%s, running_=%s, mouth_enabled_=%s",
             voiceChangerEnabled ? "ON" : "OFF", yesNo(running_), yesNo(mouth_enabled_));
    if (!running_)
        return;
    applyMicRouting();
    applyMixMode();
}

void MouthSubstituteService::onBotDisconnected()
{
    writeLog(LogInfo, kTag, "onBotDisconnected() called");
    if (!running_)
        return;
    if (mouth_enabled_) {
        mouth_enabled_ = false;
        applyMixMode();
        dropQueuedSpeech();
        emit mouthEnabledChanged(false);
    }
    emit errorOccurred(kBotDisconnected);
}

}
