#pragma once

#include <condition_variable>
#include <mutex>

namespace grsdk::taskdisp {

/// Bounds the number of back-end calls that run at once. Lockable: a `std::lock_guard` holds a
/// slot.
class InflightLimiter {
public:
    explicit InflightLimiter(int cap);

    /// GRSDK_MAX_INFLIGHT as it is now: 4 when unreadable, and no practical bound when not
    /// positive.
    static int configuredCap();

    int cap() const { return m_cap; }

    void lock();
    void unlock();

private:
    const int m_cap;
    std::mutex m_mutex;
    std::condition_variable m_slotFreed;
    int m_inflight = 0;
};

}
