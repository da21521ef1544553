#include "sdk/trovik/TrovikLogger.h"

#include "sdk/trovik/LogFileSink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Trovik {
namespace {

constexpr std::size_t kBufferBytes = 1024 * 1024;
// The writer is woken early only when this much waits, so that a line costs no system call.
constexpr std::size_t kWakeWriterBytes = kBufferBytes / 4;
constexpr auto kWriteInterval = std::chrono::milliseconds(500);

enum class Phase { Waiting, Running, Ended };

}

struct TrovikLoggerProxy::State {
    mutable std::mutex mutex;
    std::condition_variable wakeWriter;
    std::condition_variable roomMade;
    std::condition_variable written;
    std::unique_ptr<char[]> buffer{new char[kBufferBytes]};
    // Positions in the stream of all bytes ever buffered; the buffer holds [tail, head).
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::uint64_t flushTarget = 0;
    std::uint64_t dropped = 0;
    Phase phase = Phase::Waiting;
    bool stopping = false;
    bool writerAsleep = false;
    bool writerIdle = false; ///< Asleep without a deadline, because nothing was buffered.
    bool writerDone = false;
    ETrovikLogLevel minLevel = ETrovikLogLevel::Debug;
    std::string logDir;
    std::string currentFile;
    std::unique_ptr<LogFileSink> sink;
    std::thread writer;

    std::size_t used() const { return std::size_t(head - tail); }
    void append(const char* data, std::size_t size);
    bool writeSpan(std::uint64_t from, std::uint64_t to);
    void runWriter();
};

void TrovikLoggerProxy::State::append(const char* data, std::size_t size)
{
    const std::size_t at = std::size_t(head % kBufferBytes);
    const std::size_t first = std::min(size, kBufferBytes - at);
    std::memcpy(buffer.get() + at, data, first);
    std::memcpy(buffer.get(), data + first, size - first);
    head += size;
}

// Runs without the lock: producers never touch [tail, head).
bool TrovikLoggerProxy::State::writeSpan(std::uint64_t from, std::uint64_t to)
{
    const std::size_t at = std::size_t(from % kBufferBytes);
    const std::size_t size = std::size_t(to - from);
    const std::size_t first = std::min(size, kBufferBytes - at);
    bool ok = sink->write({buffer.get() + at, first});
    if (size > first)
        ok = sink->write({buffer.get(), size - first}) && ok;
    return ok;
}

void TrovikLoggerProxy::State::runWriter()
{
    std::unique_lock lock(mutex);
    for (;;) {
        const auto due = [this] {
            return stopping || flushTarget > tail || used() >= kWakeWriterBytes;
        };
        writerAsleep = true;
        writerIdle = used() == 0;
        if (writerIdle)
            wakeWriter.wait(lock, [&] { return due() || used() > 0; });
        if (used() > 0)
            wakeWriter.wait_for(lock, kWriteInterval, due);
        writerAsleep = false;
        writerIdle = false;
        const std::uint64_t from = tail;
        const std::uint64_t to = head;
        if (from != to) {
            lock.unlock();
            const bool ok = writeSpan(from, to);
            std::uint64_t lost = 0;
            if (!ok) {
                for (std::uint64_t at = from; at < to; ++at)
                    lost += buffer[std::size_t(at % kBufferBytes)] == '\n';
            }
            const std::string file = sink->currentFile();
            lock.lock();
            dropped += lost;
            currentFile = file;
            tail = to;
            roomMade.notify_all();
        }
        written.notify_all();
        if (stopping && tail == head) {
            writerDone = true;
            written.notify_all();
            return;
        }
    }
}

TrovikLoggerProxy& TrovikLoggerProxy::defaultProxy()
{
    // Never destroyed: lines may come from other objects' destructors at exit.
    static TrovikLoggerProxy* proxy = new TrovikLoggerProxy;
    return *proxy;
}

TrovikLoggerProxy::TrovikLoggerProxy()
    : m_state(std::make_unique<State>())
{
}

TrovikLoggerProxy::~TrovikLoggerProxy()
{
    endLogger();
}

void TrovikLoggerProxy::setTrovikLogger(const TrovikLoggerConfig& config)
{
    State& state = *m_state;
    {
        std::lock_guard lock(state.mutex);
        if (state.phase != Phase::Waiting || state.sink)
            throw std::logic_error("the logger is already configured");
    }
    auto sink = std::make_unique<LogFileSink>(config);
    std::lock_guard lock(state.mutex);
    if (state.phase != Phase::Waiting || state.sink)
        throw std::logic_error("the logger is already configured");
    state.currentFile = sink->currentFile();
    state.sink = std::move(sink);
    state.minLevel = config.minLevel;
    state.logDir = config.logDir;
    state.phase = Phase::Running;
    state.writer = std::thread([&state] { state.runWriter(); });
}

void TrovikLoggerProxy::log(ETrovikLogLevel level, const char* line)
{
    if (!line)
        return;
    State& state = *m_state;
    const std::size_t length = std::min(std::strlen(line), kBufferBytes - 1);
    const std::size_t needed = length + 1;
    std::unique_lock lock(state.mutex);
    if (state.phase == Phase::Ended || level < state.minLevel)
        return;
    while (kBufferBytes - state.used() < needed) {
        if (state.phase != Phase::Running) {
            ++state.dropped;
            return;
        }
        state.wakeWriter.notify_one();
        state.roomMade.wait(lock);
        if (state.phase == Phase::Ended)
            return;
    }
    const bool wasEmpty = state.used() == 0;
    state.append(line, length);
    state.append("\n", 1);
    if (state.writerAsleep
        && ((wasEmpty && state.writerIdle) || state.used() >= kWakeWriterBytes)) {
        state.writerAsleep = false;
        state.wakeWriter.notify_one();
    }
}

void TrovikLoggerProxy::flushLog(bool sync)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    if (state.phase != Phase::Running)
        return;
    const std::uint64_t target = state.head;
    state.flushTarget = std::max(state.flushTarget, target);
    state.wakeWriter.notify_one();
    if (sync)
        state.written.wait(lock, [&] { return state.tail >= target || state.writerDone; });
}

void TrovikLoggerProxy::endLogger()
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    if (state.phase == Phase::Ended)
        return;
    state.phase = Phase::Ended;
    state.roomMade.notify_all();
    if (!state.writer.joinable())
        return;
    state.stopping = true;
    state.wakeWriter.notify_one();
    lock.unlock();
    state.writer.join();
    lock.lock();
    state.sink.reset();
    state.currentFile.clear();
    state.written.notify_all();
}

void TrovikLoggerProxy::reset()
{
    endLogger();
    m_state = std::make_unique<State>();
}

bool TrovikLoggerProxy::getLogDir(char* buffer, std::size_t size) const
{
    std::lock_guard lock(m_state->mutex);
    const std::string& folder = m_state->logDir;
    if (!buffer || folder.empty() || folder.size() + 1 > size)
        return false;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return true;
}

std::string TrovikLoggerProxy::currentFile() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->currentFile;
}

std::uint64_t TrovikLoggerProxy::droppedLines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->dropped;
}

}
