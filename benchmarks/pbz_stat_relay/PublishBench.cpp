// The cost of publishing from the game's script thread, beside its floor (copying the line into a
// slot under a try-lock), and how long the companion's receiver takes to stop.
//
// Publishing is judged by its ratio to the floor. Beyond the floor's one copy under a try-lock, a
// publish from the script crosses into the module, has the line copied once more onto the
// script's stack, checks the line's head, takes a second try-lock and, unless a wake is still
// pending, wakes the sender's thread. The wake is a system call that may make a sleeping thread
// runnable, a microsecond or two, which is ten to fifteen of the floor's copies: publishing may
// cost at most 20 times the floor, whether the companion reads or has stalled, as the game's
// script thread must never wait on it.

#include "BenchSupport.h"
#include "game/pbz/PbzGameDataReceiver.h"
#include "pbz_stat_relay/host/ScriptHost.h"
#include "platform/LocalPipe.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kLineBytes = 4096;
constexpr double kAllowedRatio = 20.0;

std::string fourKibLine()
{
    std::string line = R"({"protocol":"pbz.game-data","version":1,"type":"snapshot","game_id":"5",)"
                       R"("stream_id":"bench","seq":1,"sampled_at_s":1,"state":"ok","pad":")";
    line.append(kLineBytes - line.size() - 3, 'p');
    return line + "\"}\n";
}

/// The companion's end as the benchmark needs it: reading everything, or taking the connection
/// and never reading (a companion hung in a long task).
class PipePeer {
public:
    PipePeer(const std::string& name, bool reads)
        : m_reads(reads)
    {
        platform::PipeError error = platform::PipeError::None;
        m_pipe = platform::PipeServer::create(name, error);
        m_thread = std::thread([this] { serve(); });
    }
    ~PipePeer()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void serve()
    {
        std::vector<char> chunk(65536);
        while (!m_stop && m_pipe) {
            if (m_pipe->accept() != platform::PipeError::None || !m_reads) {
                std::this_thread::sleep_for(1ms);
                continue;
            }
            std::size_t count = 0;
            if (m_pipe->read(chunk, count) != platform::PipeError::None)
                m_pipe->disconnect();
            else if (count == 0)
                std::this_thread::sleep_for(100us);
        }
    }

    bool m_reads;
    std::optional<platform::PipeServer> m_pipe;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

void reportPercentiles(benchmark::State& state, std::vector<double>& micros)
{
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double share) {
        return micros[std::min(micros.size() - 1, std::size_t(share * double(micros.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
}

/// PBZGameDataPublish as the game's script calls it, through the scripting host.
void publishFromLua(benchmark::State& state, bool peerReads)
{
    const std::string name = peerReads ? "bench-reading" : "bench-stalled";
    PipePeer peer(name, peerReads);
    lumiaro::scripthost::ScriptHost host;
    host.addSearchFolders(PBZ_MODULE_FOLDER, PBZ_MODULE_FOLDER);
    if (auto error = host.run("require('pbz_stat_relay') assert(PBZGameDataStart('" + name + "'))",
                              "bench")) {
        state.SkipWithError(error->c_str());
        return;
    }
    lua_State* lua = host.state();
    const std::string line = fourKibLine();
    std::vector<double> micros;
    micros.reserve(1 << 20);
    std::int64_t refused = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        lua_getglobal(lua, "PBZGameDataPublish");
        lua_pushlstring(lua, line.data(), line.size());
        lua_call(lua, 1, 1);
        refused += lua_toboolean(lua, -1) ? 0 : 1;
        lua_pop(lua, 1);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    reportPercentiles(state, micros);
    state.counters["refused"] = double(refused);
    host.run("PBZGameDataClose()", "bench");
}

void PBZGameDataPublish_4KiB_Reading(benchmark::State& state)
{
    publishFromLua(state, true);
}

void PBZGameDataPublish_4KiB_Stalled(benchmark::State& state)
{
    publishFromLua(state, false);
}

/// The floor: what publishing must do at least.
void Floor_CopyIntoSlotUnderTryLock(benchmark::State& state)
{
    std::mutex mutex;
    std::string slot;
    const std::string line = fourKibLine();
    std::vector<double> micros;
    micros.reserve(1 << 20);
    for (auto _ : state) {
        const auto begin = Clock::now();
        if (std::unique_lock lock(mutex, std::try_to_lock); lock.owns_lock())
            slot.assign(line);
        benchmark::DoNotOptimize(slot.data());
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    reportPercentiles(state, micros);
}

/// From the call to `stop` until the receiver's thread has ended, while it serves its pipe.
void PbzGameDataReceiver_Stop(benchmark::State& state)
{
    std::vector<double> micros;
    for (auto _ : state) {
        lumiaro::PbzGameDataReceiver receiver(QStringLiteral("bench-stop"));
        receiver.advanceGeneration();
        receiver.start();
        std::this_thread::sleep_for(50ms);
        const auto begin = Clock::now();
        receiver.stop();
        const auto took = std::chrono::duration<double>(Clock::now() - begin);
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
    }
    reportPercentiles(state, micros);
}

}

BENCHMARK(Floor_CopyIntoSlotUnderTryLock)->Iterations(200000);
BENCHMARK(PBZGameDataPublish_4KiB_Reading)->Iterations(200000);
BENCHMARK(PBZGameDataPublish_4KiB_Stalled)->Iterations(200000);
BENCHMARK(PbzGameDataReceiver_Stop)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string floor = "Floor_CopyIntoSlotUnderTryLock/iterations:200000";
    for (const char* publish :
         {"PBZGameDataPublish_4KiB_Reading", "PBZGameDataPublish_4KiB_Stalled"})
        reporter.printRatio(std::string(publish) + "/iterations:200000", floor, kAllowedRatio);
    benchmark::Shutdown();
    return 0;
}
