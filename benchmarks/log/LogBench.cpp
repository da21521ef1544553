// One log line through writeLog, beside the same line through spdlog's file logger. writeLog hands
// its line to a writer thread, so its peer is spdlog's asynchronous mode; the synchronous one is
// shown beside it. writeLog's line must cost no heap allocation: "allocations" counts them per
// call.

#include "BenchSupport.h"
#include "CountingNew.h"
#include "core/log/Log.h"
#include "core/log/LogSetup.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <string>

namespace {

// A folder of this run's files, removed at exit.
struct ScratchFolder {
    ScratchFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path()
               / ("lumiaro-log-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

const std::filesystem::path& scratchFolder()
{
    static const ScratchFolder folder;
    return folder.path;
}

void writeLogLine(benchmark::State& state)
{
    static const bool started = [] {
        setenv("XDG_CONFIG_HOME", (scratchFolder() / "roaming").c_str(), 1);
        initTrovikLogger();
        return true;
    }();
    (void)started;
    writeLog(LogInfo, "Bench", "warm-up");
    std::size_t counted = 0;
    for (auto _ : state) {
        countingNew.active = true;
        writeLog(LogInfo, "NyoPbRequest", "request done: func=%s, ret=%d, cost=%.3f ms, bytes=%lld",
                 "/nexo.qz.e_proxy.EProxy/GetUserSettingInfo", 0, 12.345, 4096LL);
        countingNew.active = false;
        counted += std::exchange(countingNew.count, 0);
    }
    state.counters["allocations"] =
        benchmark::Counter(double(counted), benchmark::Counter::kAvgIterations);
    if (counted != 0)
        state.SkipWithError("writeLog allocated on the heap");
}

void spdlogSyncFileLine(benchmark::State& state)
{
    static const auto logger = [] {
        auto made = spdlog::basic_logger_mt("bench", (scratchFolder() / "spdlog.log").string());
        made->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [NyoPbRequest] %v");
        return made;
    }();
    for (auto _ : state) {
        logger->info("request done: func={}, ret={}, cost={:.3f} ms, bytes={}",
                     "/nexo.qz.e_proxy.EProxy/GetUserSettingInfo", 0, 12.345, 4096LL);
    }
}

// The default queue blocks the caller when it is full, as writeLog does.
void spdlogAsyncFileLine(benchmark::State& state)
{
    static const auto logger = [] {
        auto made = spdlog::basic_logger_mt<spdlog::async_factory>(
            "bench-async", (scratchFolder() / "spdlog-async.log").string());
        made->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [NyoPbRequest] %v");
        return made;
    }();
    for (auto _ : state) {
        logger->info("request done: func={}, ret={}, cost={:.3f} ms, bytes={}",
                     "/nexo.qz.e_proxy.EProxy/GetUserSettingInfo", 0, 12.345, 4096LL);
    }
}

BENCHMARK(writeLogLine)->Threads(1)->Threads(4);
BENCHMARK(spdlogAsyncFileLine)->Threads(1)->Threads(4);
BENCHMARK(spdlogSyncFileLine)->Threads(1)->Threads(4);

// A line of ours costs no more than one of the asynchronous peer.
constexpr double kAllowedRatio = 1.0;

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* threads : {"threads:1", "threads:4"}) {
        const std::string suffix = std::string("/") + threads;
        reporter.printRatio("writeLogLine" + suffix, "spdlogAsyncFileLine" + suffix, kAllowedRatio);
        reporter.printComparison("writeLogLine" + suffix, "spdlogSyncFileLine" + suffix);
    }
    benchmark::Shutdown();
    return 0;
}
