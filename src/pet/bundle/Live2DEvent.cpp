/*
 * Turns an event into one line of key=value text and hands it to a process-wide sink. logEvent
 * fills in a missing time and formats before it takes the lock; the sink then runs under the same
 * mutex that setEventSink takes, so it cannot be replaced while it is running.
 */
#include "pet/bundle/Live2DEvent.h"

#include <QThread>

#include <array>
#include <chrono>
#include <mutex>

namespace lumiaro::live2d {

namespace {

// The position in each table is the enum value in Live2DEvent, so the order must follow the
// header: kind 4 reads "commit_begin".
constexpr std::array kKinds = {"request",      "reuse",        "cancel",         "terminal",
                               "commit_begin", "commit_end",   "pause",          "resume",
                               "cleanup",      "worker_drain", "context_destroy"};
constexpr std::array kStages = {"none",       "download", "extract", "validate", "cpu_prepare",
                                "pending_gl", "commit",   "ready",   "cleanup"};
constexpr std::array kOutcomes = {"ok", "failed", "canceled", "stale", "deferred", "cache_hit"};

template <std::size_t N>
QLatin1String nameOf(const std::array<const char*, N>& names, int value)
{
    // The event's fields are plain ints, so a number outside the table is possible and gets a name
    // instead of an out-of-bounds read.
    if (value < 0 || static_cast<std::size_t>(value) >= N)
        return QLatin1String("unknown");
    return QLatin1String(names[static_cast<std::size_t>(value)]);
}

std::uint64_t fnv1a(std::uint32_t value)
{
    // FNV-1a over the four bytes, lowest first, so the result does not depend on the machine's
    // byte order.
    std::uint64_t hash = 14695981039346656037ULL;
    for (int i = 0; i < 4; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t currentThreadHash()
{
    const auto id = reinterpret_cast<quintptr>(QThread::currentThreadId());
    // Only the low 32 bits of the id enter the hash.
    return fnv1a(static_cast<std::uint32_t>(id));
}

std::mutex& eventMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void(const QString&)>& eventSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}

}

QString formatEvent(const Live2DEvent& event, std::uint64_t threadId)
{
    // QString::arg fills the lowest marker still left, so the numbering may start at %2: the kind
    // goes there, the request id into %3.
    QString line =
        QStringLiteral("live2d. ")
        + QStringLiteral("event=%2 request_id=%3 generation=%4 stage=%5 outcome=%6 thread_id=%7 "
                         "mono_us=%8 duration_us=%9")
              .arg(nameOf(kKinds, event.kind))
              .arg(event.requestId)
              .arg(event.generation)
              .arg(nameOf(kStages, event.stage))
              .arg(nameOf(kOutcomes, event.outcome))
              .arg(threadId)
              .arg(event.monoUs)
              .arg(event.durationUs);
    // Each key gets an arg call of its own, so a percent sign inside a key is not taken for a
    // marker of the main line.
    if (!event.desiredKey.isEmpty())
        line += QStringLiteral(" desired_key=%1").arg(event.desiredKey);
    if (!event.appliedKey.isEmpty())
        line += QStringLiteral(" applied_key=%1").arg(event.appliedKey);
    return line;
}

void logEvent(Live2DEvent event)
{
    // The steady clock never runs backwards, but its value is no time of day: it serves for
    // differences only.
    if (event.monoUs < 0) {
        event.monoUs = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    }
    const QString line = formatEvent(event, currentThreadHash());
    const std::lock_guard lock(eventMutex());
    if (eventSink())
        eventSink()(line);
}

void setEventSink(std::function<void(const QString& line)> sink)
{
    // Waits for a line that is being delivered; an empty function turns delivery off.
    const std::lock_guard lock(eventMutex());
    eventSink() = std::move(sink);
}

}
