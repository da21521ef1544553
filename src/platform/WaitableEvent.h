#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

namespace platform {

/// A flag that one thread raises and another waits for. Pipe writes can wait on it too, so that
/// raising it cuts a pending write short.
class WaitableEvent {
public:
    /// A manual-reset event stays raised once signalled; an auto-reset one is lowered again by the
    /// wait that it ends.
    enum class Reset { Manual, Auto };

    /// Lowered; empty when the system has no event left to give.
    static std::optional<WaitableEvent> create(Reset reset);

    WaitableEvent(WaitableEvent&& other) noexcept;
    WaitableEvent& operator=(WaitableEvent&& other) noexcept;
    WaitableEvent(const WaitableEvent&) = delete;
    WaitableEvent& operator=(const WaitableEvent&) = delete;
    ~WaitableEvent();

    /// Safe from any thread.
    void signal();
    /// Does not lower an auto-reset event.
    bool isSignalled() const;

    /// The position of the first raised event in `events`, lowering it if it is an auto-reset
    /// one; empty when none was raised within `timeout`.
    static std::optional<std::size_t> waitAny(std::span<WaitableEvent* const> events,
                                              std::chrono::milliseconds timeout);

private:
    friend class PipeClient;
    WaitableEvent(int handle, Reset reset);

    int m_handle = -1;
    Reset m_reset = Reset::Manual;
};

}
