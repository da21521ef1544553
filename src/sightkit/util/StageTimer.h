#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace grsdk {

/// Milliseconds since construction, on the steady clock.
class Stopwatch {
public:
    double elapsedMs() const;

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

/// What the stages of one recognition cost, in the order in which they finished.
struct StageTimings {
    struct Entry {
        std::string stage;
        double ms = 0;
    };

    void add(std::string stage, double ms);

    std::vector<Entry> entries;
    double total_ms = 0;
};

/// Measures one stage, logs its cost and adds it to `timings` when there are any.
class StageTimer {
public:
    /// All three arguments are borrowed for the timer's life.
    StageTimer(const std::string* taskId, const char* stage, StageTimings* timings = nullptr);
    ~StageTimer();
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

    /// The cost in milliseconds. Only the first call stops the clock and records.
    double finish();

private:
    const std::string* m_taskId;
    const char* m_stage;
    StageTimings* m_timings;
    Stopwatch m_clock;
    std::optional<double> m_costMs;
};

}
