#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace bench {

/// Points the XDG configuration, data and cache folders of this process, and of the programs it
/// starts, at a fresh temporary folder that goes when the process ends: the local server writes
/// services.json into the configuration folder, which must not be the user's. The folder's root.
std::filesystem::path usePrivateFolders();

/// The number after `label` on its line of a /proc text file such as "/proc/self/status"; 0 when
/// there is no such line.
double procValue(const char* file, std::string_view label);

/// The CPU time of the calling thread in seconds. A step timed by it costs what it computes, not
/// the time its thread waited while others ran on a busy machine.
double threadSeconds();

/// Prints the runs as usual, and keeps their times for a ratio of one run to its peer.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    /// Prints `measured` / `peer` and whether it stays within `allowed`; nothing when either is
    /// missing or failed.
    void printRatio(const std::string& measured, const std::string& peer, double allowed) const;
    /// Prints `measured` / `peer` for a peer that sets no target; nothing when either is missing.
    void printComparison(const std::string& measured, const std::string& peer) const;
    /// Prints the time of `measured` and whether it stays within `allowedMs`, for a run judged
    /// against a time of its own rather than a peer; nothing when it is missing.
    void printWithin(const std::string& measured, double allowedMs) const;

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_realSeconds;
};

/// Prints a time measured outside a run, `ms`, and whether it stays within `allowedMs`.
void printValueWithin(const std::string& name, double ms, double allowedMs);

/// Prints `measured` / `peer` for two values measured outside a run and whether the ratio stays
/// within `allowed`; nothing when the peer is not above 0.
void printValueRatio(const std::string& measured, double value, const std::string& peer,
                     double peerValue, double allowed);

/// Nanoseconds of each measured step by the row count it ran at.
using GrowthTable = std::map<std::string, std::map<int, double>>;

/// One line a step: its cost at 100 rows and at 5,000, how many times that is, and whether it
/// stays within `ceiling` times; the step's name padded to `nameWidth`. Steps without both are
/// left out.
void printGrowth(const GrowthTable& table, double ceiling, int nameWidth);

}
