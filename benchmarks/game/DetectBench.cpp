// What noticing a running game costs: one poll of every process for the known games' names, on
// the worker thread every 10 s, and one tick of the full-screen detector, on the GUI thread
// every 500 ms while a game runs. Their sum over those intervals is the detection's share of one
// core, held under 1%; an hour of polls must leave the memory where it was.

#include "BenchSupport.h"
#include "support/game/FakeGame.h"

#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/detect/HostGameWatch.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace lumiaro;

namespace {

constexpr double kPollIntervalMs = game::HostGameWatch::kPollIntervalMs;
constexpr double kTickIntervalMs = FullscreenWindowDetector::kPollIntervalMs;
constexpr double kMostSharePercent = 1.0;
/// Polls in an hour at the host's interval.
constexpr int kPollsPerHour = 360;
/// The resident memory may grow by this much over an hour, in kB.
constexpr double kMostGrowthKb = 256;

/// The server's five games, and the one that runs.
QStringList knownNames()
{
    return {"KORVESSA-Win64-Shipping.exe",
            "cs2.exe",
            "Aster Dominion.exe",
            "PBZ.exe",
            "YuanShen.exe",
            "GenshinImpact.exe"};
}

void publishGames()
{
    QList<game::ProcessGameInfo> games;
    int id = 1;
    for (const QString& name : knownNames()) {
        game::ProcessGameInfo info;
        info.gameId = id++;
        info.processNames = {name.toUtf8()};
        games.append(info);
    }
    games[1].windowClasses = {"SDL_app"};
    game::SetGameList(games);
}

double seconds(const benchmark::State& state, std::chrono::steady_clock::duration spent)
{
    return std::chrono::duration<double>(spent).count() / double(state.iterations());
}

double g_pollMs = 0;
double g_tickMs = 0;

void BM_PollOfEveryProcess(benchmark::State& state)
{
    const QStringList names = knownNames();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(game::ProcessMonitor::findRunningProcesses(names));
    g_pollMs = seconds(state, std::chrono::steady_clock::now() - start) * 1000;
}
BENCHMARK(BM_PollOfEveryProcess)->Unit(benchmark::kMillisecond);

void BM_FullScreenTick(benchmark::State& state)
{
    publishGames();
    buddy::BuddyPlayStatus play;
    play.beginSession("2");
    FullscreenWindowDetector detector{play};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        detector.onTick();
    g_tickMs = seconds(state, std::chrono::steady_clock::now() - start) * 1000;
}
BENCHMARK(BM_FullScreenTick)->Unit(benchmark::kMillisecond);

double residentKb()
{
    return bench::procValue("/proc/self/status", "VmRSS:");
}

double hourOfPollsGrowthKb()
{
    const QStringList names = knownNames();
    for (int poll = 0; poll < kPollsPerHour / 10; ++poll)
        game::ProcessMonitor::findRunningProcesses(names);
    const double before = residentKb();
    for (int poll = 0; poll < kPollsPerHour; ++poll)
        game::ProcessMonitor::findRunningProcesses(names);
    return residentKb() - before;
}

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    test::FakeGame::Options options;
    options.windowsPath = "C:\\Program Files\\CS2\\game\\bin\\win64\\cs2.exe";
    test::FakeGame running(options);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double share = 100 * (g_pollMs / kPollIntervalMs + g_tickMs / kTickIntervalMs);
    std::printf("detection while a game runs: %.3f%% of one core (poll %.2f ms / %.0f ms, "
                "tick %.3f ms / %.0f ms), within %.0f%%: %s\n",
                share, g_pollMs, kPollIntervalMs, g_tickMs, kTickIntervalMs, kMostSharePercent,
                share < kMostSharePercent ? "yes" : "NO");
    std::printf("GUI thread wake-ups for detection while a game runs: %.0f a second (the "
                "full-screen tick), plus one a window event\n",
                1000 / kTickIntervalMs);
    const double growth = hourOfPollsGrowthKb();
    std::printf("resident memory after an hour of polls: %+.0f kB, within %.0f kB: %s\n", growth,
                kMostGrowthKb, growth <= kMostGrowthKb ? "yes" : "NO");
    benchmark::Shutdown();
    return 0;
}
