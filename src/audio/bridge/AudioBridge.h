#pragma once

#include "audio/bridge/SampleRing.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class AudioPlaybackStream;
}

namespace lumiaro {

/// Plays mono float samples at 48000 Hz into one output device: the virtual cable, which a game
/// hears as its microphone. Producers on any thread fill a ring of the newest 240000 samples; the
/// stream's own thread plays from it, silence when it runs empty.
class AudioBridge : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t kRingSamples = 240000;
    static constexpr int kSampleRate = 48000;
    /// What the virtual cable's input calls itself.
    static constexpr const char* kCableKeyword = "CABLE Input";

    AudioBridge();
    ~AudioBridge() override;

    /// (id, name) of the outputs that can play now, in the system's order.
    static QList<QPair<QString, QString>> EnumerateRenderDevices();
    /// The id of the first output whose name contains "CABLE Input"; empty when there is none.
    static QString FindVBCableDevice();

    /// False while running or for an id that names no output.
    bool SelectDevice(const QString& deviceId);
    /// Finds the cable, selects it and starts; tells `Error` when there is no cable.
    bool StartWithVBCable();
    /// True once the stream plays on the selected device; false when it could not be opened.
    bool Start();
    void Stop();
    bool IsRunning() const { return m_running.load(); }

    /// Appends to the ring; nothing unless running.
    void WriteSamples(const float* samples, std::uint32_t count);
    /// Adds onto what the ring holds, appending the rest; nothing unless running.
    void MixSamples(const float* samples, std::uint32_t count);
    /// Drops what the ring holds: the device hears silence until the next write.
    void ClearSamples();

signals:
    /// The device or the sound system went away while playing; emitted on the stream's thread.
    void DeviceLost();
    void Error(const QString& msg);

private:
    void render(std::span<float> samples);

    QString m_deviceId;
    QString m_deviceName;
    std::atomic<bool> m_running{false};
    std::unique_ptr<platform::AudioPlaybackStream> m_stream;
    std::mutex m_ringMutex;
    SampleRing m_ring{kRingSamples};
};

}
