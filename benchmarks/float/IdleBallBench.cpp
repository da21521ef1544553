// The float ball left alone over a game: shown, settled, and then nothing happens. What the
// process spends of one core meanwhile, and whether anything still ticks once it is hidden.

#include "BenchSupport.h"

#include "audio/devices/ProcessAudioOutput.h"
#include "core/config/UserConfig.h"
#include "float/ball/VyrPopupBall.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Used twice: as the pause after showing the ball, so that start-up work stays out of the
// measurement, and as the length of the hidden count. The verdict prints it divided by 1000 as an
// integer, so keep it a whole number of seconds.
constexpr int kSettleMs = 2000;
constexpr int kIdleMs = 10'000;
// In percent of one core, not a fraction: over the 10 s window, 0.5 allows less than 50 ms of
// processor time.
constexpr double kMaxShare = 0.5;

std::vector<std::string> verdicts;

// User plus kernel time of all threads since the process began, so only the difference between two
// calls means anything.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runIdleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Counts the timer events that reach the ball or anything inside it.
class TimerCensus : public QObject {
public:
    explicit TimerCensus(QObject* ball)
        : m_ball(ball)
    {
        qApp->installEventFilter(this);
    }
    ~TimerCensus() override { qApp->removeEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Timer)
            return false;
        // A QTimer receives its own timer event, so the walk up the parents is what ties it to the
        // ball. A timer owned by a child widget reaches the ball in two steps and counts once.
        for (QObject* node = receiver; node; node = node->parent())
            if (node == m_ball) {
                ++count;
                break;
            }
        return false;
    }

private:
    QObject* m_ball;
};

void idleBall(benchmark::State& state)
{
    UserConfig::setUserId(QStringLiteral("bench-user"));
    for (auto _ : state) {
        lumiaro::buddy::BuddyPlayStatus play;
        lumiaro::game::GameListManager games;
        ProcessAudioOutput audioOutput;
        lumiaro::PlaySession session(play, games, audioOutput);
        VyrPopupBall ball{session};
        ball.move(100, 0);
        ball.show();
        runIdleFor(kSettleMs);

        // The share divides by the time that really passed, since the loop may quit a little late:
        // 0.03 s of processor time over 10 s gives 0.3 %, which passes.
        QElapsedTimer wall;
        wall.start();
        const double before = cpuSeconds();
        runIdleFor(kIdleMs);
        const double cpu = cpuSeconds() - before;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        const double share = 100.0 * cpu / seconds;
        state.counters["cpu_share_pct"] = share;
        char line[256];
        std::snprintf(line, sizeof line,
                      "idle float ball, shown: %.3f %% of one core over %.0f s (under %.1f %%): %s",
                      share, seconds, kMaxShare, share < kMaxShare ? "ok" : "TOO BUSY");
        verdicts.emplace_back(line);

        ball.hide();
        // Installed only after hide(), so what ran while the ball was visible is not counted. One
        // event is enough to fail; a 500 ms timer left running would give about four.
        TimerCensus census(&ball);
        runIdleFor(kSettleMs);
        std::snprintf(line, sizeof line, "idle float ball, hidden: %d timer events in %d s: %s",
                      census.count, kSettleMs / 1000, census.count == 0 ? "ok" : "STILL TICKING");
        verdicts.emplace_back(line);
    }
    UserConfig::setUserId({});
}

}

BENCHMARK(idleBall)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform plugin while it is constructed.
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::usePrivateFolders();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    for (const std::string& line : verdicts)
        std::printf("%s\n", line.c_str());
    return 0;
}
