#include "sightkit/util/StageTimer.h"

#include "sightkit/log/Log.h"

namespace grsdk {

double Stopwatch::elapsedMs() const
{
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void StageTimings::add(std::string stage, double ms)
{
    entries.push_back({std::move(stage), ms});
    total_ms += ms;
}

StageTimer::StageTimer(const std::string* taskId, const char* stage, StageTimings* timings)
    : m_taskId(taskId)
    , m_stage(stage)
    , m_timings(timings)
{
}

StageTimer::~StageTimer()
{
    try {
        finish();
    } catch (...) {
        // Out of memory, or a throwing log sink: a lost timing must not end the host.
    }
}

double StageTimer::finish()
{
    if (m_costMs)
        return *m_costMs;
    m_costMs = m_clock.elapsedMs();
    if (m_timings)
        m_timings->add(m_stage, *m_costMs);
    GRSDK_LOG(Info, "perf", "task=%s stage=%s cost=%.3fms", m_taskId->c_str(), m_stage, *m_costMs);
    return *m_costMs;
}

}
