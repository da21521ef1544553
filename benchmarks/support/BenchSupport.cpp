/*
 * Gives benchmark programs a throwaway profile, readings of memory and CPU time, and printed
 * verdicts on their results. A RatioReporter has to be passed to the benchmark run first:
 * ReportRuns fills its two maps by run name, and its print methods then look the names up there.
 * The verdicts are only printed, with no effect on the exit status.
 */
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace bench {

namespace {

// Kept at namespace scope because the exit handler's lambda captures nothing and still needs the
// path.
std::string root;

}

std::filesystem::path usePrivateFolders()
{
    root = (std::filesystem::temp_directory_path() / "lumiaro-bench-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so `root` holds the real path from
    // here on.
    if (!mkdtemp(root.data()))
        std::abort();
    std::atexit([] { std::filesystem::remove_all(root); });
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::filesystem::path folder = std::filesystem::path(root) / variable;
        std::filesystem::create_directories(folder);
        // The 1 replaces a value the user has already set. Call this before anything reads these
        // variables.
        setenv(variable, folder.c_str(), 1);
    }
    return root;
}

double procValue(const char* file, std::string_view label)
{
    std::ifstream lines(file);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(label))
            return std::stod(line.substr(label.size()));
    }
    return 0;
}

double threadSeconds()
{
    // The clock counts from no useful origin, so subtract two readings taken on the same thread.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A run that failed has no time: a ratio to it would read as a run that cost nothing.
        if (run.skipped != benchmark::internal::NotSkipped)
            continue;
        // Held in the run's own time unit, so both runs of a ratio must share one. A later run of
        // the same name replaces the earlier.
        m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        // Dividing by the unit's multiplier gives true seconds: 250 ms / 1000 = 0.25.
        m_realSeconds[run.benchmark_name()] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::printRatio(const std::string& measured, const std::string& peer,
                               double allowed) const
{
    if (!m_seconds.contains(measured) || !m_seconds.contains(peer))
        return;
    printValueRatio(measured, m_seconds.at(measured), peer, m_seconds.at(peer), allowed);
}

void RatioReporter::printComparison(const std::string& measured, const std::string& peer) const
{
    if (!m_seconds.contains(measured) || !m_seconds.contains(peer))
        return;
    std::printf("%s / %s = %.2f (no target)\n", measured.c_str(), peer.c_str(),
                m_seconds.at(measured) / m_seconds.at(peer));
}

void RatioReporter::printWithin(const std::string& measured, double allowedMs) const
{
    if (!m_realSeconds.contains(measured))
        return;
    printValueWithin(measured, m_realSeconds.at(measured) * 1000, allowedMs);
}

void printValueWithin(const std::string& name, double ms, double allowedMs)
{
    std::printf("%s = %.2f ms (at most %.4g ms): %s\n", name.c_str(), ms, allowedMs,
                ms <= allowedMs ? "ok" : "TOO SLOW");
}

void printValueRatio(const std::string& measured, double value, const std::string& peer,
                     double peerValue, double allowed)
{
    if (peerValue <= 0)
        return;
    const double ratio = value / peerValue;
    std::printf("%s / %s = %.2f (at most %.2f): %s\n", measured.c_str(), peer.c_str(), ratio,
                allowed, ratio <= allowed ? "ok" : "TOO SLOW");
}

void printGrowth(const GrowthTable& table, double ceiling, int nameWidth)
{
    // A missing row count reads as 0, which the check below treats like an unusable cost.
    const auto at = [](const std::map<int, double>& costs, int rows) {
        const auto found = costs.find(rows);
        return found == costs.end() ? 0.0 : found->second;
    };
    for (const auto& [name, costs] : table) {
        const double small = at(costs, 100), large = at(costs, 5000);
        if (small <= 0 || large <= 0)
            continue;
        // With 2000 ns at 100 rows and 5000 ns at 5000, the ratio is 2.50, which passes a ceiling
        // of 3.
        const double ratio = large / small;
        std::printf("  %-*s %10.0f ns  %10.0f ns  x%.2f  %s\n", nameWidth, name.c_str(), small,
                    large, ratio, ratio <= ceiling ? "ok" : "TOO SLOW");
    }
}

}
