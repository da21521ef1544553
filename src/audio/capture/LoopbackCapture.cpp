#include "audio/capture/LoopbackCapture.h"

#include "core/log/Log.h"
#include "platform/AudioCapture.h"

#include <chrono>

namespace {
using namespace std::chrono_literals;
constexpr const char* kTag = "LoopbackCapture";
constexpr auto kWaitInterval = 100ms;
}

LoopbackCapture::LoopbackCapture(QObject* parent)
    : QObject(parent)
{
}

LoopbackCapture::~LoopbackCapture()
{
    stop();
}

bool LoopbackCapture::start()
{
    if (m_running)
        return true;
    if (m_thread.joinable())
        m_thread.join();

    // The stream is opened here rather than on the thread, so that a failure is the answer.
    platform::AudioCapture::Request request;
    request.kind = platform::AudioCapture::Kind::Loopback;
    std::string reason;
    std::unique_ptr<platform::AudioCapture> stream = platform::AudioCapture::open(request, &reason);
    if (!stream) {
        writeLog(LogWarning, kTag, "IAudioClient::Initialize failed (%s)", reason.c_str());
        return false;
    }
    const platform::AudioFormat& format = stream->format();
    m_mixRate = format.sampleRate;
    m_mixChannels = format.channels;
    m_mixBits = static_cast<int>(format.bytesPerSample() * 8);
    writeLog(LogInfo, kTag, "Device format - sampleRate: %d, channels: %d, bitsPerSample: %d",
             m_mixRate, m_mixChannels, m_mixBits);
    {
        std::lock_guard guard(m_lock);
        m_stream = stream.get();
    }
    m_running = true;
    writeLog(LogInfo, kTag, "WASAPI Loopback capture started");
    m_thread = std::thread([this, owned = std::move(stream)]() mutable { run(std::move(owned)); });
    return true;
}

void LoopbackCapture::run(std::unique_ptr<platform::AudioCapture> stream)
{
    platform::AudioCapture::Packet packet;
    while (m_running) {
        stream->wait(kWaitInterval);
        if (!m_running)
            break;
        while (m_running && stream->takePacket(packet))
            emit dataReady(QByteArray(reinterpret_cast<const char*>(packet.data.data()),
                                      static_cast<qsizetype>(packet.data.size())),
                           m_mixRate, m_mixChannels);
        const std::string broken = stream->brokenReason();
        if (!broken.empty()) {
            writeLog(LogWarning, kTag, "GetBuffer failed (%s), exiting capture loop",
                     broken.c_str());
            break;
        }
    }
    {
        std::lock_guard guard(m_lock);
        m_stream = nullptr;
    }
    stream.reset();
    m_running = false;
    writeLog(LogInfo, kTag, "WASAPI Loopback capture stopped");
}

void LoopbackCapture::stop()
{
    m_running = false;
    {
        std::lock_guard guard(m_lock);
        if (m_stream)
            m_stream->wake();
    }
    if (m_thread.joinable())
        m_thread.join();
}
