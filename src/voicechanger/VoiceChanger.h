#pragma once

#include "voicechanger/engine/VoicePresetParams.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>
#include <span>
#include <vector>

class RawAudioCapture;

namespace lumiaro {

class AudioBridge;
class AudioBridgeManager;
class VoiceChangerEngine;

/// Three 48 kHz floats for every 16 kHz sample, linearly interpolated; the last sample is held for
/// the final two. `out` is resized to fit.
void upsampleBy3(std::span<const std::int16_t> samples, std::vector<float>& out);

/// Feeds a game a disguised microphone. While enabled it holds the microphone and the virtual
/// cable; while a watched game runs as well, every chunk of the microphone goes through the engine
/// and into the cable at 48 kHz. Enabling needs a preset, chosen on the voice selection page. GUI
/// thread; the preset and the switches may be read from any. The program has one, made by app/
/// and handed to whoever switches or shows it; it must go while the application object lives.
/// It feeds the cable through `bridges`, which outlives it.
class VoiceChanger : public QObject {
    Q_OBJECT

public:
    explicit VoiceChanger(AudioBridgeManager& bridges);
    ~VoiceChanger() override;

    /// The cable's bridges that it feeds, which the mouth substitute over it shares.
    AudioBridgeManager& bridges() const { return m_bridges; }

    void setGameRunning(bool running);
    bool isGameRunning() const { return m_gameRunning.load(); }
    bool isEnabled() const;
    /// An empty text on success, else what to tell the user.
    QString setEnabled(bool enable);
    /// The enabling half of `setEnabled`; callers hold `operationMutex` around it.
    QString enable();
    /// Serialises enabling and disabling.
    std::mutex& operationMutex() { return m_operationMutex; }

    /// Null clears the preset and the volume goes back to 1.
    void setAudioEffect(const VoicePresetParams* preset, float volume);
    void resetAudioEffect();
    const VoicePresetParams* currentPreset() const;
    float volume() const;

    /// One chunk of the microphone: 16-bit mono PCM at 16 kHz. Dropped unless a game runs.
    void onRawData(const QByteArray& data);

signals:
    void enabledChanged(bool enabled);
    void presetChanged(const lumiaro::VoicePresetParams* preset);

private:
    void onProcessedData(const QByteArray& data);
    void onDeviceLost();
    void onCaptureError(const QString& message);
    void teardown(bool deferred);
    void connectEngine();

    mutable std::mutex m_stateMutex;
    std::mutex m_operationMutex;
    bool m_enabled = false;
    std::atomic<bool> m_gameRunning{false};
    float m_volume = 1.0f;
    const VoicePresetParams* m_preset = nullptr;
    RawAudioCapture* m_capture = nullptr;
    QPointer<AudioBridge> m_bridge;
    AudioBridgeManager& m_bridges;
    VoiceChangerEngine* m_engine = nullptr;
    std::vector<float> m_upsampled;
};

}
