#include "sightkit/backends/taskdisp/InflightLimiter.h"

#include "sightkit/util/Settings.h"

namespace grsdk::taskdisp {
namespace {

constexpr int kDefaultCap = 4;
constexpr int kUnbounded = 1 << 30;

}

InflightLimiter::InflightLimiter(int cap)
    : m_cap(cap)
{
}

int InflightLimiter::configuredCap()
{
    const int cap = parseLeadingInt(environmentText("GRSDK_MAX_INFLIGHT")).value_or(kDefaultCap);
    return cap > 0 ? cap : kUnbounded;
}

void InflightLimiter::lock()
{
    std::unique_lock lock(m_mutex);
    m_slotFreed.wait(lock, [this] { return m_inflight < m_cap; });
    ++m_inflight;
}

void InflightLimiter::unlock()
{
    {
        const std::lock_guard lock(m_mutex);
        --m_inflight;
    }
    m_slotFreed.notify_one();
}

}
