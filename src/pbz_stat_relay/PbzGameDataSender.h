#pragma once

#include "platform/WaitableEvent.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace lumiaro::pbz {

/// The sender's clock. The defaults are those of the line protocol; tests shorten them.
struct SenderTiming {
    /// A line not written within this time of its publication is never sent.
    std::chrono::milliseconds staleAfter{10000};
    /// The pause after a failed open or write.
    std::chrono::milliseconds retryAfter{1000};
    /// How often a standing connection is checked.
    std::chrono::milliseconds probeEvery{1000};
    /// The longest a write may wait for room in the pipe.
    std::chrono::milliseconds writeTimeout{250};
    /// The longest the thread sleeps between looks at the slot.
    std::chrono::milliseconds idleWait{50};
};

/// Delivers the game's newest data line to the companion's pipe from a thread of its own. The
/// script thread only drops the line into a single slot and never waits on the pipe: the latest
/// line wins, and one that cannot be delivered soon after its publication is not sent at all.
/// The module's entry makes the one that its script functions share.
class PbzGameDataSender {
public:
    static constexpr std::size_t kMaxLineBytes = 65536;

    explicit PbzGameDataSender(SenderTiming timing = {});
    PbzGameDataSender(const PbzGameDataSender&) = delete;
    PbzGameDataSender& operator=(const PbzGameDataSender&) = delete;
    ~PbzGameDataSender();

    /// True when a sender thread now runs on `name`. A running sender keeps its name: another one
    /// is refused, not switched to.
    bool start(std::string_view name);
    /// True when `line` now occupies the slot. Refused when it is not 1 to 65,536 bytes ending in
    /// its only line feed with no 0 byte, when nothing runs, or when the slot is busy this instant.
    bool publish(std::string_view line);
    /// "running=R connected=C sent=S replaced=P winerror=W", read without a lock.
    std::string statusText() const;
    /// Stops the thread and empties the slot; the counters stay. Safe in any state, repeatedly.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    struct Connection;

    void run();
    void runUntilStopped();
    void probe(Connection& connection);
    void sendDue(Connection& connection, Clock::time_point now);
    bool rearmWakeWhileHeld();
    std::uint32_t writeWithTimeout(Connection& connection, std::string_view bytes);
    void recordFailure(Connection& connection, std::uint32_t code);

    const SenderTiming m_timing;

    std::mutex m_stateMutex;
    std::mutex m_pendingMutex;
    std::thread m_senderThread;
    std::optional<platform::WaitableEvent> m_stopEvent;
    std::optional<platform::WaitableEvent> m_wakeEvent;
    std::string m_pipeName;
    std::string m_pendingLine;
    std::uint64_t m_publishSeq = 0;
    Clock::time_point m_lastPublishTick;

    std::atomic<bool> m_running = false;
    std::atomic<bool> m_connected = false;
    std::atomic<std::uint64_t> m_sent = 0;
    std::atomic<std::uint64_t> m_lastSentSeq = 0;
    std::atomic<std::uint64_t> m_replaced = 0;
    std::atomic<std::uint32_t> m_winerror = 0;
    /// Raised by the publish that signals the wake event, lowered by the sender thread under
    /// `m_pendingMutex` each time it looks at the slot (or, while a failure holds sending back, at
    /// each turn, where a raised flag counts as a wake): while it is raised, a publish need not
    /// signal again, as the thread is bound to turn once more after it.
    std::atomic<bool> m_wakePending = false;
};

/// The pipe name both ends derive from the user; empty when the system names no user.
std::string defaultPipeName();

/// Whether `line` is one protocol line: 1 to 65,536 bytes, the last and only line feed at the end,
/// no 0 byte.
bool isProtocolLine(std::string_view line);

}
