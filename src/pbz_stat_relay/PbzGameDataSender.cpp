#include "pbz_stat_relay/PbzGameDataSender.h"

#include "platform/LocalPipe.h"

#include <array>

namespace lumiaro::pbz {

namespace {

constexpr std::uint32_t kOutOfMemoryCode =
    static_cast<std::uint32_t>(platform::PipeError::NotEnoughMemory);

std::uint32_t codeOf(platform::PipeError error)
{
    return static_cast<std::uint32_t>(error);
}

}

/// What the sender thread alone keeps about its connection.
struct PbzGameDataSender::Connection {
    std::optional<platform::PipeClient> pipe;
    /// The sequence number of the line last taken for this connection.
    std::uint64_t handledSeq = 0;
    std::string line;
    Clock::time_point nextProbeAt;
    Clock::time_point nextSendAt;
};

PbzGameDataSender::PbzGameDataSender(SenderTiming timing)
    : m_timing(timing)
{
}

PbzGameDataSender::~PbzGameDataSender()
{
    close();
}

bool isProtocolLine(std::string_view line)
{
    return !line.empty() && line.size() <= PbzGameDataSender::kMaxLineBytes && line.back() == '\n'
           && line.find('\n') == line.size() - 1 && line.find('\0') == std::string_view::npos;
}

std::string defaultPipeName()
{
    return platform::gameDataPipeName();
}

bool PbzGameDataSender::start(std::string_view name)
{
    if (!platform::isValidPipeName(name))
        return false;
    std::lock_guard state(m_stateMutex);
    if (m_running)
        return name == m_pipeName;
    if (m_senderThread.joinable())
        m_senderThread.join();

    m_stopEvent = platform::WaitableEvent::create(platform::WaitableEvent::Reset::Manual);
    m_wakeEvent = platform::WaitableEvent::create(platform::WaitableEvent::Reset::Auto);
    if (!m_stopEvent || !m_wakeEvent) {
        m_stopEvent.reset();
        m_wakeEvent.reset();
        return false;
    }
    m_pipeName = name;
    m_wakePending = false;
    m_running = true;
    try {
        m_senderThread = std::thread(&PbzGameDataSender::run, this);
    } catch (...) {
        m_running = false;
        return false;
    }
    return true;
}

bool PbzGameDataSender::publish(std::string_view line)
{
    if (!isProtocolLine(line))
        return false;
    std::unique_lock state(m_stateMutex, std::try_to_lock);
    if (!state.owns_lock() || !m_running)
        return false;
    // The sender thread holds the slot only while it copies it; rather than wait, refuse.
    std::unique_lock pending(m_pendingMutex, std::try_to_lock);
    if (!pending.owns_lock())
        return false;
    if (!m_pendingLine.empty() && m_lastSentSeq < m_publishSeq)
        ++m_replaced;
    m_pendingLine.assign(line);
    ++m_publishSeq;
    m_lastPublishTick = Clock::now();
    // Signalling is a system call, many times the cost of the copy, and needless while a wake is
    // still pending. The flag is raised here and lowered by the sender thread as it looks at the
    // slot, both under `m_pendingMutex`, so this publish comes wholly before or after a look:
    // - Before a look: that look takes this line or a newer one.
    // - After a look, the flag raised since: the publish that raised it signalled after that look,
    //   so the thread's next wait (after the write or probe it may be blocked in) ends at once and
    //   the look that follows takes this line.
    // - After a look, the flag lowered: this publish signals itself.
    // While a failed attempt holds sending back, the thread lowers the flag at each turn without
    // looking, so that publishes during the hold wake it as before and the first one after the
    // hold is not left to the idle wait; see `rearmWakeWhileHeld`. A publish refused by either
    // try-lock touches neither the slot nor the flag. `start` lowers it for the new thread.
    if (!m_wakePending.exchange(true))
        m_wakeEvent->signal();
    return true;
}

std::string PbzGameDataSender::statusText() const
{
    return "running=" + std::to_string(m_running ? 1 : 0) + " connected="
           + std::to_string(m_connected ? 1 : 0) + " sent=" + std::to_string(m_sent.load())
           + " replaced=" + std::to_string(m_replaced.load())
           + " winerror=" + std::to_string(m_winerror.load());
}

void PbzGameDataSender::close()
{
    std::lock_guard state(m_stateMutex);
    if (m_stopEvent)
        m_stopEvent->signal();
    if (m_senderThread.joinable())
        m_senderThread.join();
    m_running = false;
    m_stopEvent.reset();
    m_wakeEvent.reset();
    std::lock_guard pending(m_pendingMutex);
    m_pendingLine.clear();
}

void PbzGameDataSender::run()
{
    try {
        runUntilStopped();
    } catch (...) {
        m_winerror = kOutOfMemoryCode;
    }
    m_connected = false;
    m_running = false;
}

void PbzGameDataSender::runUntilStopped()
{
    Connection connection;
    connection.line.reserve(kMaxLineBytes);
    const std::array<platform::WaitableEvent*, 2> events{&*m_stopEvent, &*m_wakeEvent};

    while (!m_stopEvent->isSignalled()) {
        const Clock::time_point now = Clock::now();
        if (now >= connection.nextProbeAt) {
            probe(connection);
            connection.nextProbeAt = now + m_timing.probeEvery;
        }
        bool woken = false;
        if (now >= connection.nextSendAt)
            sendDue(connection, now);
        else
            woken = rearmWakeWhileHeld();
        if (!woken && platform::WaitableEvent::waitAny(events, m_timing.idleWait) == 0)
            break;
    }
}

bool PbzGameDataSender::rearmWakeWhileHeld()
{
    // The slot is not looked at during the hold, but the next publish must signal again. A publish
    // that found the flag raised did not signal, and its wake may already have been taken: any
    // flag found raised here counts as a wake, so the thread turns once more before it waits, and
    // a line published as the hold ran out is not left to the idle wait. Each raised flag buys one
    // turn, so the hold cannot spin. No lock: the slot is not read here, and a publish raises the
    // flag with one exchange, so a publish meets no lock of the thread's during the hold.
    return m_wakePending.exchange(false);
}

void PbzGameDataSender::probe(Connection& connection)
{
    if (!connection.pipe)
        return;
    if (const std::uint32_t code = writeWithTimeout(connection, {}); code != 0) {
        m_winerror = code;
        m_connected = false;
        connection.pipe.reset();
        connection.handledSeq = 0;
    }
}

void PbzGameDataSender::sendDue(Connection& connection, Clock::time_point now)
{
    {
        std::lock_guard pending(m_pendingMutex);
        // Every publish after this point signals again; every one before it is seen here.
        m_wakePending = false;
        if (m_pendingLine.empty() || m_publishSeq == connection.handledSeq)
            return;
        // A stale line stays in the slot until it is replaced or emptied, but is never sent.
        if (now - m_lastPublishTick > m_timing.staleAfter)
            return;
        connection.line.assign(m_pendingLine);
        connection.handledSeq = m_publishSeq;
    }

    if (!connection.pipe) {
        platform::PipeError error = platform::PipeError::None;
        connection.pipe = platform::PipeClient::open(m_pipeName, error);
        m_connected = connection.pipe.has_value();
        if (!connection.pipe) {
            recordFailure(connection, codeOf(error));
            connection.nextSendAt = now + m_timing.retryAfter;
            return;
        }
    }
    if (const std::uint32_t code = writeWithTimeout(connection, connection.line); code != 0) {
        recordFailure(connection, code);
        connection.nextSendAt = now + m_timing.retryAfter;
        return;
    }
    m_lastSentSeq = connection.handledSeq;
    ++m_sent;
    m_winerror = 0;
}

void PbzGameDataSender::recordFailure(Connection& connection, std::uint32_t code)
{
    // The slot's line, if still fresh, is written again on the next attempt.
    m_winerror = code;
    m_connected = false;
    connection.pipe.reset();
    connection.handledSeq = 0;
}

std::uint32_t PbzGameDataSender::writeWithTimeout(Connection& connection, std::string_view bytes)
{
    return codeOf(connection.pipe->write(bytes, *m_stopEvent, m_timing.writeTimeout));
}

}
