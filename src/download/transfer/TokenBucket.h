#pragma once

#include "download/common/DownloadSettings.h"

#include <chrono>
#include <optional>

/// Paces background transfers: reads spend bytes that time earns back.
class TokenBucket {
public:
    using Clock = std::chrono::steady_clock;

    explicit TokenBucket(const DownloadSettings::Throttle& settings);

    /// How much may be read now; 0 while that would be only a crumb of `available`.
    qint64 allowance(qint64 available, Clock::time_point now = Clock::now());
    void spend(qint64 bytes);

private:
    void refill(Clock::time_point now);

    DownloadSettings::Throttle m_settings;
    qint64 m_tokens;
    std::optional<Clock::time_point> m_lastRefill;
};
