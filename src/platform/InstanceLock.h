#pragma once

#include <optional>
#include <string_view>

namespace platform {

/// Held for the life of the process, or of the object; the system releases it after a crash.
class InstanceLock {
public:
    /// Empty when another holder of this user has `name`, in this process or another. When the
    /// system cannot make the lock at all, the answer guards nothing, so that the program still
    /// starts.
    static std::optional<InstanceLock> tryAcquire(std::string_view name);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    /// False for a lock that the system could not make.
    bool guards() const { return m_handle >= 0; }

private:
    explicit InstanceLock(int handle)
        : m_handle(handle)
    {
    }

    int m_handle;
};

}
