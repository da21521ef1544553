#include "download/transfer/TokenBucket.h"

#include <algorithm>

using namespace std::chrono_literals;

TokenBucket::TokenBucket(const DownloadSettings::Throttle& settings)
    : m_settings(settings)
    , m_tokens(settings.burstBytes)
{
}

qint64 TokenBucket::allowance(qint64 available, Clock::time_point now)
{
    refill(now);
    return m_tokens < std::min(available, m_settings.minReadBytes) ? 0 : m_tokens;
}

void TokenBucket::spend(qint64 bytes)
{
    m_tokens -= bytes;
}

void TokenBucket::refill(Clock::time_point now)
{
    if (!m_lastRefill)
        m_lastRefill = now;
    const auto elapsed = std::min<std::chrono::nanoseconds>(now - *m_lastRefill, 1s);
    const qint64 earned = elapsed * m_settings.rateBytesPerSecond / 1s;
    // Gaps too short to earn a byte add up.
    if (earned <= 0)
        return;
    m_lastRefill = now;
    m_tokens = std::min(m_tokens + earned, m_settings.burstBytes);
}
