#include "voicechanger/UplinkMixer.h"

#include "audio/bridge/AudioBridge.h"
#include "core/log/Log.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace lumiaro {

namespace {

constexpr const char* kTag = "mouth";
constexpr double kBridgeRate = 48000.0;
constexpr unsigned kMicRate = 16000;
constexpr float kFromInt16 = 1.0f / 32768.0f;

std::vector<std::int16_t> samplesOf(const QByteArray& pcm)
{
    std::vector<std::int16_t> samples(std::size_t(pcm.size() / 2));
    std::memcpy(samples.data(), pcm.constData(), samples.size() * 2);
    return samples;
}

void scaleAndClip(std::vector<float>& samples, float gain)
{
    for (float& v : samples)
        v = std::clamp(gain * v, -1.0f, 1.0f);
}

}

std::vector<float> resamplePcm16ToFloat48k(const std::int16_t* samples, unsigned count,
                                           unsigned sampleRate)
{
    if (samples == nullptr || count == 0 || sampleRate == 0)
        return {};
    const double ratio = kBridgeRate / double(sampleRate);
    const auto length = std::size_t(double(count) * ratio);
    std::vector<float> out(length);
    for (std::size_t k = 0; k < length; ++k) {
        const double p = double(k) / ratio;
        const auto j = std::size_t(p);
        const float s0 = float(samples[j]) * kFromInt16;
        const float s1 = float(j + 1 < count ? samples[j + 1] : samples[count - 1]) * kFromInt16;
        out[k] = s0 + (s1 - s0) * float(p - double(j));
    }
    return out;
}

UplinkMixer::UplinkMixer(AudioBridge* bridge, QObject* parent)
    : QObject(parent)
    , m_bridge(bridge)
{
}

void UplinkMixer::setBridge(AudioBridge* bridge)
{
    const QMutexLocker locker(&m_lock);
    m_bridge = bridge;
}

void UplinkMixer::setMixMode(int mode)
{
    const QMutexLocker locker(&m_lock);
    m_mode = mode;
}

int UplinkMixer::mixMode() const
{
    const QMutexLocker locker(&m_lock);
    return m_mode;
}

bool UplinkMixer::canFeed(const QByteArray& pcm) const
{
    if (pcm.isEmpty())
        return false;
    const QMutexLocker locker(&m_lock);
    return m_bridge != nullptr && m_bridge->IsRunning();
}

void UplinkMixer::FeedBotTts(const QByteArray& pcm, int sampleRate)
{
    if (!canFeed(pcm))
        return;
    writeLog(LogInfo, kTag, "FeedBotTts: %u samples, %d bytes", unsigned(pcm.size() / 2),
             int(pcm.size()));
    const std::vector<std::int16_t> samples = samplesOf(pcm);
    RouteToBridge(resamplePcm16ToFloat48k(samples.data(), unsigned(samples.size()),
                                          unsigned(std::max(sampleRate, 0))),
                  {});
}

void UplinkMixer::FeedMicCapture(const QByteArray& pcm)
{
    if (!canFeed(pcm))
        return;
    writeLog(LogDebug, kTag, "FeedMicCapture: %d bytes", int(pcm.size()));
    const std::vector<std::int16_t> samples = samplesOf(pcm);
    RouteToBridge({}, resamplePcm16ToFloat48k(samples.data(), unsigned(samples.size()), kMicRate));
}

void UplinkMixer::RouteToBridge(std::vector<float> speech, std::vector<float> microphone)
{
    float speechGain;
    float micGain;
    int mode;
    AudioBridge* bridge;
    {
        const QMutexLocker locker(&m_lock);
        speechGain = m_speechGain;
        micGain = m_micGain;
        mode = m_mode;
        bridge = m_bridge;
    }
    if (bridge == nullptr)
        return;
    if (!speech.empty() && (mode == kSpeechOnly || mode == kSpeechAndMic)) {
        scaleAndClip(speech, speechGain);
        bridge->WriteSamples(speech.data(), std::uint32_t(speech.size()));
    }
    if (!microphone.empty() && (mode == kMicOnly || mode == kSpeechAndMic)) {
        scaleAndClip(microphone, micGain);
        bridge->MixSamples(microphone.data(), std::uint32_t(microphone.size()));
    }
}

}
