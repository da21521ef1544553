#include "audio/bridge/AudioBridge.h"

#include "core/log/Log.h"
#include "platform/AudioDevices.h"
#include "platform/AudioPlayback.h"

#include <algorithm>

namespace lumiaro {

namespace {

constexpr const char* Tag = "audio_bridge";
constexpr const char* DeviceTag = "audio_device";
constexpr int kChannels = 1;
constexpr std::chrono::milliseconds kBuffer{20};

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

const char* endName(platform::AudioPlaybackEnd end)
{
    switch (end) {
    case platform::AudioPlaybackEnd::DeviceGone:
        return "device gone";
    case platform::AudioPlaybackEnd::ServerGone:
        return "sound server gone";
    case platform::AudioPlaybackEnd::Failed:
        break;
    }
    return "failed";
}

}

AudioBridge::AudioBridge() = default;

AudioBridge::~AudioBridge()
{
    Stop();
}

QList<QPair<QString, QString>> AudioBridge::EnumerateRenderDevices()
{
    std::string error;
    const std::vector<platform::AudioEndpoint> outputs = platform::activeAudioOutputs(&error);
    if (!error.empty())
        writeLog(LogWarning, DeviceTag, "EnumAudioEndpoints failed: %s", error.c_str());
    QList<QPair<QString, QString>> devices;
    for (const platform::AudioEndpoint& output : outputs) {
        if (!output.id.empty() && !output.description.empty())
            devices.append(
                {QString::fromStdString(output.id), QString::fromStdString(output.description)});
    }
    return devices;
}

QString AudioBridge::FindVBCableDevice()
{
    const QString keyword = QString::fromLatin1(kCableKeyword);
    for (const auto& [id, name] : EnumerateRenderDevices()) {
        if (name.contains(keyword, Qt::CaseSensitive)) {
            writeLog(LogInfo, DeviceTag, "Found render device matching \"%s\": %s", kCableKeyword,
                     utf8(name).constData());
            return id;
        }
    }
    writeLog(LogWarning, DeviceTag, "Render device not found for keyword: %s", kCableKeyword);
    return {};
}

bool AudioBridge::SelectDevice(const QString& deviceId)
{
    if (IsRunning()) {
        writeLog(LogWarning, Tag, "Cannot select device while running");
        return false;
    }
    if (deviceId.isEmpty()) {
        writeLog(LogWarning, Tag, "Empty device ID");
        return false;
    }
    std::string error;
    const std::vector<platform::AudioEndpoint> outputs = platform::activeAudioOutputs(&error);
    if (!error.empty()) {
        writeLog(LogWarning, Tag, "Failed to create enumerator: %s", error.c_str());
        return false;
    }
    const std::string wanted = deviceId.toStdString();
    const auto found = std::find_if(outputs.begin(), outputs.end(),
                                    [&](const auto& output) { return output.id == wanted; });
    if (found == outputs.end()) {
        writeLog(LogWarning, Tag, "Device not found: %s", wanted.c_str());
        return false;
    }
    m_deviceName = QString::fromStdString(found->description);
    m_deviceId = deviceId;
    writeLog(LogInfo, Tag, "Selected device: %s", utf8(m_deviceName).constData());
    return true;
}

bool AudioBridge::StartWithVBCable()
{
    if (IsRunning()) {
        writeLog(LogInfo, Tag, "Already running");
        return true;
    }
    const QString id = FindVBCableDevice();
    if (id.isEmpty()) {
        writeLog(LogWarning, Tag, "VB-Cable device not found");
        emit Error(QStringLiteral("未找到 VB-Cable 设备，请确认已安装"));
        return false;
    }
    if (!SelectDevice(id)) {
        writeLog(LogWarning, Tag, "SelectDevice failed");
        return false;
    }
    return Start();
}

bool AudioBridge::Start()
{
    if (IsRunning())
        return true;
    if (m_deviceId.isEmpty()) {
        writeLog(LogWarning, Tag, "No device selected");
        return false;
    }
    // A stream that ended by itself is closed before the next one opens.
    m_stream.reset();
    {
        std::lock_guard guard(m_ringMutex);
        m_ring.reset();
    }
    m_running = true;
    std::string error;
    platform::AudioPlaybackEnd end = platform::AudioPlaybackEnd::Failed;
    m_stream = platform::AudioPlaybackStream::open(
        m_deviceId.toStdString(), {kSampleRate, kChannels, kBuffer},
        [this](std::span<float> samples) { render(samples); },
        [this](platform::AudioPlaybackEnd why, const std::string& reason) {
            // Later failures end playing, and the users hear of it.
            m_running = false;
            writeLog(LogWarning, Tag, "Render loop ended: %s (%s)", endName(why), reason.c_str());
            writeLog(LogInfo, Tag, "Render loop stopped");
            emit DeviceLost();
        },
        &error, &end);
    if (!m_stream) {
        m_running = false;
        if (end == platform::AudioPlaybackEnd::DeviceGone)
            writeLog(LogWarning, Tag, "Failed to get device: %s", error.c_str());
        else
            writeLog(LogWarning, Tag, "Failed to open the render stream: %s", error.c_str());
        return false;
    }
    const platform::AudioDeviceFormat mix = m_stream->deviceFormat();
    writeLog(LogInfo, Tag, "Device mix format: %d Hz, %d ch, %d bits", mix.sampleRate, mix.channels,
             mix.bitsPerSample);
    writeLog(LogInfo, Tag, "Render loop started (buffer: %u frames, %d ch, %s)",
             m_stream->bufferFrames(), kChannels, "float32");
    return true;
}

void AudioBridge::Stop()
{
    const bool wasRunning = m_running.exchange(false);
    if (m_stream) {
        m_stream.reset();
        if (wasRunning)
            writeLog(LogInfo, Tag, "Render loop stopped");
    }
}

void AudioBridge::WriteSamples(const float* samples, std::uint32_t count)
{
    if (!IsRunning() || !samples || count == 0)
        return;
    std::lock_guard guard(m_ringMutex);
    m_ring.write({samples, count});
}

void AudioBridge::MixSamples(const float* samples, std::uint32_t count)
{
    if (!IsRunning() || !samples || count == 0)
        return;
    std::lock_guard guard(m_ringMutex);
    m_ring.mix({samples, count});
}

void AudioBridge::ClearSamples()
{
    std::lock_guard guard(m_ringMutex);
    m_ring.reset();
}

void AudioBridge::render(std::span<float> samples)
{
    std::lock_guard guard(m_ringMutex);
    if (!m_ring.read(samples, kChannels))
        std::fill(samples.begin(), samples.end(), 0.0f);
}

}
