#pragma once

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
class AudioCapture;
}

/// Records what the default output plays, on a thread of its own, and hands each packet on at
/// once as interleaved 32-bit float samples in the output's own rate and channels. The output is
/// chosen at each start.
class LoopbackCapture : public QObject {
    Q_OBJECT
public:
    explicit LoopbackCapture(QObject* parent = nullptr);
    ~LoopbackCapture() override;

    /// True when the stream runs (at once when it already runs); false when it cannot be opened.
    /// Blocks until the thread has opened it or failed.
    bool start();
    /// Joins the thread; afterwards no `dataReady` comes. Not from the capture thread.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    /// Emitted on the capture thread: connect directly or queue.
    void dataReady(QByteArray data, int sampleRate, int channels);

private:
    void run(std::unique_ptr<platform::AudioCapture> stream);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::mutex m_lock;
    /// The stream of the running thread, to wake it at stop; guarded by m_lock.
    platform::AudioCapture* m_stream = nullptr;
    int m_mixRate = 0;
    int m_mixChannels = 0;
    int m_mixBits = 0;
};
