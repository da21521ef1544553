#include "voicechanger/VoiceChanger.h"

#include "audio/bridge/AudioBridge.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "audio/capture/RawAudioCapture.h"
#include "core/log/Log.h"
#include "voicechanger/VoiceChangerEngine.h"

#include <cstring>

namespace lumiaro {

namespace {

constexpr const char* kTag = "VoiceChanger";
constexpr float kFromInt16 = 1.0f / 32768.0f;

}

void upsampleBy3(std::span<const std::int16_t> samples, std::vector<float>& out)
{
    const std::size_t n = samples.size();
    out.resize(3 * n);
    for (std::size_t k = 0; k < 3 * n; ++k) {
        const float p = float(k) / 3.0f;
        const auto j = std::size_t(p);
        const float s0 = float(samples[j]) * kFromInt16;
        const float s1 = j + 1 < n ? float(samples[j + 1]) * kFromInt16 : s0;
        out[k] = s0 + (s1 - s0) * (p - float(j));
    }
}

VoiceChanger::VoiceChanger(AudioBridgeManager& bridges)
    : m_bridges(bridges)
{
    m_engine = new VoiceChangerEngine(this);
    connectEngine();
    // A cable that goes away must not keep its reference: the next enable starts afresh.
    connect(&m_bridges, &AudioBridgeManager::deviceLost, this, &VoiceChanger::onDeviceLost);
    writeLog(LogInfo, kTag, "VoiceChanger instance created");
}

VoiceChanger::~VoiceChanger()
{
    const std::lock_guard operation(m_operationMutex);
    disconnect(m_engine, &VoiceChangerEngine::processedDataReady, this, nullptr);
    {
        const std::lock_guard state(m_stateMutex);
        m_enabled = false;
    }
    teardown(false);
    writeLog(LogInfo, kTag, "VoiceChanger instance destroyed");
}

void VoiceChanger::connectEngine()
{
    connect(m_engine, &VoiceChangerEngine::processedDataReady, this,
            &VoiceChanger::onProcessedData);
}

void VoiceChanger::setGameRunning(bool running)
{
    const std::lock_guard state(m_stateMutex);
    if (m_gameRunning.load() == running)
        return;
    m_gameRunning.store(running);
    writeLog(LogInfo, kTag, "gameRunning changed to %d", running ? 1 : 0);
}

bool VoiceChanger::isEnabled() const
{
    const std::lock_guard state(m_stateMutex);
    return m_enabled;
}

QString VoiceChanger::setEnabled(bool enable)
{
    const std::lock_guard operation(m_operationMutex);
    if (enable)
        return this->enable();
    {
        const std::lock_guard state(m_stateMutex);
        if (!m_enabled)
            return {};
        writeLog(LogInfo, kTag, "disabling voice changer...");
        m_enabled = false;
    }
    teardown(true);
    writeLog(LogInfo, kTag, "voice changer disabled");
    emit enabledChanged(false);
    return {};
}

QString VoiceChanger::enable()
{
    const VoicePresetParams* preset;
    float volume;
    {
        const std::lock_guard state(m_stateMutex);
        if (m_enabled)
            return {};
        if (m_preset == nullptr) {
            writeLog(LogError, kTag, "no preset set, cannot enable voice changer");
            return QStringLiteral("请先选择音色");
        }
        preset = m_preset;
        volume = m_volume;
    }
    writeLog(LogInfo, kTag, "enabling voice changer...");
    m_engine->setPreset(preset, volume);

    AudioBridge* bridge = m_bridges.acquire();
    if (bridge == nullptr) {
        writeLog(LogError, kTag, "failed to acquire AudioBridge, VB-Cable not found");
        return QStringLiteral("变声启动失败，未找到 VB-Cable 虚拟声卡");
    }
    writeLog(LogInfo, kTag, "AudioBridge acquired from manager");

    auto* capture = new RawAudioCapture(this);
    connect(capture, &RawAudioCapture::rawDataReceived, this, &VoiceChanger::onRawData);
    // A microphone that goes away while enabled would leave the game hearing nothing.
    connect(capture, &RawAudioCapture::captureError, this, &VoiceChanger::onCaptureError);
    if (!capture->startCapture()) {
        writeLog(LogError, kTag, "failed to start RawAudioCapture");
        capture->deleteLater();
        m_bridges.release();
        return QStringLiteral("变声启动失败，麦克风采集异常");
    }
    writeLog(LogInfo, kTag, "RawAudioCapture started");
    {
        const std::lock_guard state(m_stateMutex);
        m_bridge = bridge;
        m_capture = capture;
        m_enabled = true;
    }
    writeLog(LogInfo, kTag, "voice changer enabled successfully");
    emit enabledChanged(true);
    return {};
}

void VoiceChanger::teardown(bool deferred)
{
    RawAudioCapture* capture;
    bool heldBridge;
    {
        const std::lock_guard state(m_stateMutex);
        capture = m_capture;
        m_capture = nullptr;
        // The reference is counted by the manager, not by whether the bridge object still lives.
        heldBridge = capture != nullptr;
        m_bridge.clear();
    }
    disconnect(m_engine, &VoiceChangerEngine::processedDataReady, this, nullptr);
    if (capture) {
        capture->stopCapture();
        if (deferred)
            capture->deleteLater();
        else
            delete capture;
        if (heldBridge)
            m_bridges.release();
    }
    if (deferred)
        connectEngine();
}

void VoiceChanger::onDeviceLost()
{
    if (!isEnabled())
        return;
    writeLog(LogWarning, kTag, "AudioBridge device lost, disabling voice changer");
    setEnabled(false);
}

void VoiceChanger::onCaptureError(const QString& message)
{
    if (!isEnabled())
        return;
    writeLog(LogWarning, kTag, "RawAudioCapture error: %s, disabling voice changer",
             message.toUtf8().constData());
    setEnabled(false);
}

void VoiceChanger::setAudioEffect(const VoicePresetParams* preset, float volume)
{
    {
        const std::lock_guard state(m_stateMutex);
        m_preset = preset;
        m_volume = preset ? volume : 1.0f;
    }
    if (preset) {
        m_engine->setPreset(preset, volume);
        writeLog(LogInfo, kTag, "setAudioEffect: preset=%p, volume=%.2f",
                 static_cast<const void*>(preset), double(volume));
    } else {
        m_engine->reset();
        writeLog(LogInfo, kTag, "setAudioEffect: cleared (reset)");
    }
    emit presetChanged(preset);
}

void VoiceChanger::resetAudioEffect()
{
    {
        const std::lock_guard state(m_stateMutex);
        m_preset = nullptr;
        m_volume = 1.0f;
    }
    m_engine->reset();
    writeLog(LogInfo, kTag, "resetAudioEffect");
    emit presetChanged(nullptr);
}

const VoicePresetParams* VoiceChanger::currentPreset() const
{
    const std::lock_guard state(m_stateMutex);
    return m_preset;
}

float VoiceChanger::volume() const
{
    const std::lock_guard state(m_stateMutex);
    return m_volume;
}

void VoiceChanger::onRawData(const QByteArray& data)
{
    if (m_gameRunning.load())
        m_engine->process(data);
}

void VoiceChanger::onProcessedData(const QByteArray& data)
{
    const std::lock_guard state(m_stateMutex);
    AudioBridge* bridge = m_bridge.data();
    if (!m_enabled || bridge == nullptr || !bridge->IsRunning())
        return;
    const auto n = std::size_t(data.size() / 2);
    if (n == 0)
        return;
    std::vector<std::int16_t> samples(n);
    std::memcpy(samples.data(), data.constData(), n * 2);
    upsampleBy3(samples, m_upsampled);
    bridge->WriteSamples(m_upsampled.data(), std::uint32_t(m_upsampled.size()));
}

}
