/*
 * Implements an event on a Linux eventfd, whose counter is above zero while the event is raised.
 * `signal` adds one, `isSignalled` looks without changing anything, and `waitAny` polls several
 * events and lowers an auto-reset one by reading its counter. Each object owns its descriptor; a
 * moved-from object holds -1 and closes nothing.
 */
#include "platform/WaitableEvent.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

bool readable(int handle)
{
    pollfd entry{handle, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLIN) != 0;
}

/// Lowers an auto-reset event; false when another waiter lowered it first.
bool consume(int handle)
{
    std::uint64_t count = 0;
    // One read takes the whole count and leaves zero, so three signals before a wait release one
    // waiter. The descriptor is non-blocking, so the loser of a race gets an error and does not
    // hang here.
    return ::read(handle, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}

}

std::optional<WaitableEvent> WaitableEvent::create(Reset reset)
{
    // EFD_NONBLOCK is what lets `consume` lose a race without blocking.
    const int handle = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (handle < 0)
        return std::nullopt;
    return WaitableEvent(handle, reset);
}

WaitableEvent::WaitableEvent(int handle, Reset reset)
    : m_handle(handle)
    , m_reset(reset)
{
}

WaitableEvent::WaitableEvent(WaitableEvent&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
    , m_reset(other.m_reset)
{
}

WaitableEvent& WaitableEvent::operator=(WaitableEvent&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        if (m_handle >= 0)
            ::close(m_handle);
        m_handle = std::exchange(other.m_handle, -1);
        m_reset = other.m_reset;
    }
    return *this;
}

WaitableEvent::~WaitableEvent()
{
    if (m_handle >= 0)
        ::close(m_handle);
}

void WaitableEvent::signal()
{
    const std::uint64_t one = 1;
    // A full counter is already raised, so a failed write changes nothing.
    [[maybe_unused]] const auto written = ::write(m_handle, &one, sizeof one);
}

bool WaitableEvent::isSignalled() const
{
    return readable(m_handle);
}

std::optional<std::size_t> WaitableEvent::waitAny(std::span<WaitableEvent* const> events,
                                                  std::chrono::milliseconds timeout)
{
    // Entries keep the order of `events`, so an index into one is valid for the other and can be
    // returned.
    std::vector<pollfd> entries;
    entries.reserve(events.size());
    for (const WaitableEvent* event : events)
        entries.push_back({event->m_handle, POLLIN, 0});

    // A fixed deadline keeps interrupted polls and lost races from extending the total wait.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Rounding up turns 0.4 ms left into a 1 ms poll; rounding down would spin with zero
        // timeouts until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = ::poll(entries.data(), entries.size(), std::max<int>(0, left.count()));
        if (ready < 0 && errno != EINTR)
            return std::nullopt;
        for (std::size_t i = 0; ready > 0 && i < entries.size(); ++i) {
            if ((entries[i].revents & POLLIN) == 0)
                continue;
            // The lowest raised index wins. A manual event stays raised, while an auto-reset one
            // counts only if this waiter lowered it; otherwise the search goes on.
            if (events[i]->m_reset == Reset::Manual || consume(entries[i].fd))
                return i;
        }
        if (ready == 0 && left.count() <= 0)
            return std::nullopt;
    }
}

}
