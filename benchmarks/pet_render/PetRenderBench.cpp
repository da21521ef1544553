// The desktop pet's renderer with the generated character at its window size of 270 × 540: what a
// frame costs on the GL the desktop has (software rasterising in the private desktop), beside the
// floor of an empty frame of the same size on the same GL; how long the GUI thread stalls at most
// while a model loads; and what the pet, shown and idle, costs the process of a core.

#include "BenchSupport.h"

#include "pet/render/GlCalls.h"
#include "pet/render/GlPuppetRenderer.h"
#include "pet/render/LAppLive2DManager.h"
#include "pet/render/LAppModel.h"
#include "pet/views/FramePacing.h"
#include "pet/views/Live2DWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using lumiaro::Live2DWidget;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 540;
constexpr double kFrameBudgetMs = 8.0;
/// A frame against the empty frame of the same size: the frame budget over the empty frame's cost
/// at the top of the range measured on the software rasteriser (8 ms / 0.5 ms).
constexpr double kFloorCeiling = 16.0;
constexpr double kStallBudgetMs = 16.0;
constexpr double kIdleShareLimit = 2.0; // per cent of one core
/// Seconds that the pet is watched idle; LUMIARO_PET_IDLE_SECONDS asks for more, over which each
/// of the idle motions, picked at random, plays more than once.
int idleWatchMs()
{
    const int asked = qEnvironmentVariableIntValue("LUMIARO_PET_IDLE_SECONDS");
    return 1000 * (asked > 0 ? asked : 5);
}

const QString kModel = QStringLiteral(PET_CHARACTER_DIR "/pet.model3.json");

/// A frame's mean and p99 in milliseconds, and the process's CPU time for it (the rasteriser's
/// threads too); of the slowest 1 % of frames, the CPU time of the process and of the calling
/// thread, which tell work from waiting for a core.
struct FrameTimes {
    double meanMs = -1;
    double p99Ms = -1;
    double cpuMs = -1;
    double threadCpuMs = -1;
    double slowCpuMs = -1;
    double slowThreadCpuMs = -1;
};
FrameTimes g_frame;
FrameTimes g_pacedFrame;
FrameTimes g_floor;
double g_stallMs = -1;

double cpuSeconds();
double threadCpuSeconds();

/// Times each iteration's `draw`, after `between` (untimed), and keeps its mean, p99 and CPU
/// time.
template <typename Draw, typename Between>
void timeFrames(benchmark::State& state, FrameTimes& times, Draw draw, Between between)
{
    struct Frame {
        double ms;
        double cpuMs;
        double threadCpuMs;
    };
    std::vector<Frame> each;
    const double cpuBefore = cpuSeconds();
    for (auto _ : state) {
        between();
        const double cpu = cpuSeconds();
        const double threadCpu = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        draw();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        state.SetIterationTime(ms / 1000.0);
        each.push_back(
            {ms, 1000.0 * (cpuSeconds() - cpu), 1000.0 * (threadCpuSeconds() - threadCpu)});
    }
    if (each.empty())
        return;
    times.cpuMs = 1000.0 * (cpuSeconds() - cpuBefore) / double(each.size());
    double sum = 0, threadSum = 0;
    for (const Frame& frame : each) {
        sum += frame.ms;
        threadSum += frame.threadCpuMs;
    }
    times.threadCpuMs = threadSum / double(each.size());
    std::sort(each.begin(), each.end(), [](const Frame& a, const Frame& b) { return a.ms < b.ms; });
    times.meanMs = sum / double(each.size());
    const std::size_t p99 = std::min(each.size() - 1, std::size_t(0.99 * double(each.size())));
    times.p99Ms = each[p99].ms;
    double slowCpu = 0, slowThreadCpu = 0;
    for (std::size_t i = p99; i < each.size(); ++i) {
        slowCpu += each[i].cpuMs;
        slowThreadCpu += each[i].threadCpuMs;
    }
    times.slowCpuMs = slowCpu / double(each.size() - p99);
    times.slowThreadCpuMs = slowThreadCpu / double(each.size() - p99);
    state.counters["ms_per_frame"] = times.meanMs;
    state.counters["p99_ms"] = times.p99Ms;
    state.counters["cpu_ms"] = times.cpuMs;
}

template <typename Draw>
void timeFrames(benchmark::State& state, FrameTimes& times, Draw draw)
{
    timeFrames(state, times, draw, [] {});
}

double seconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage);
}

/// The CPU time of the calling thread alone: the GUI thread's, where the pet draws its models.
double threadCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return seconds(usage);
}

/// The CPU seconds of the rasteriser's threads, which the software rasteriser names after itself:
/// the scheduler's count of nanoseconds on a core, which is not rounded to the clock's ticks.
double rasteriserCpuSeconds()
{
    double nanoseconds = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream commFile(task.path() / "comm");
        std::ifstream scheduled(task.path() / "schedstat");
        std::string name;
        double onCore = 0;
        if (std::getline(commFile, name) && name.starts_with("llvmpipe") && scheduled >> onCore)
            nanoseconds += onCore;
    }
    return nanoseconds / 1e9;
}

bool waitFor(const std::function<bool()>& condition, int patienceMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && !clock.hasExpired(patienceMs))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return condition();
}

std::unique_ptr<Live2DWidget> shownPet()
{
    auto widget = std::make_unique<Live2DWidget>();
    widget->setWindowFlags(Qt::FramelessWindowHint);
    widget->resize(kWidth, kHeight);
    widget->show();
    return widget;
}

bool load(Live2DWidget& widget)
{
    bool answered = false, applied = false;
    widget.addInitModelAsync(kModel, [&](bool ok) {
        answered = true;
        applied = ok;
    });
    return waitFor([&] { return answered; }) && applied;
}

/// A shown pet with its character loaded and a few frames drawn, drawing only when told; null,
/// with the benchmark told why, when the character did not load.
std::unique_ptr<Live2DWidget> warmPet(benchmark::State& state)
{
    auto widget = shownPet();
    if (!load(*widget)) {
        state.SkipWithError("the character did not load");
        return nullptr;
    }
    widget->setRenderingActive(false); // only the frames measured here
    for (int warm = 0; warm < 10; ++warm)
        widget->renderNow(false);
    return widget;
}

void BM_Frame(benchmark::State& state)
{
    auto widget = warmPet(state);
    if (!widget)
        return;
    timeFrames(state, g_frame, [&] { widget->renderNow(false); });
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

/// Frames at the timer's pace while the pet is active: the GUI thread takes in the frame drawn at
/// the tick before and draws the next, waiting for the rasteriser only where it did not finish
/// that frame between the ticks.
void BM_FrameAtTheTimersPace(benchmark::State& state)
{
    constexpr auto kTick = std::chrono::milliseconds(lumiaro::FramePacing::kActiveIntervalMs);
    auto widget = warmPet(state);
    if (!widget)
        return;
    auto next = std::chrono::steady_clock::now();
    timeFrames(
        state, g_pacedFrame, [&] { widget->renderNow(false); },
        [&] {
            next += kTick;
            std::this_thread::sleep_until(next);
        });
}
BENCHMARK(BM_FrameAtTheTimersPace)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(300);

/// The floor: a frame of the same size with nothing drawn in it, cleared and read back.
void BM_EmptyFrame(benchmark::State& state)
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        QOpenGLFramebufferObject target(QSize(kWidth, kHeight),
                                        QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D,
                                        0x8058 /* GL_RGBA8 */);
        QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        target.bind();
        timeFrames(state, g_floor, [&] {
            lumiaro::gl::viewport(kWidth, kHeight);
            lumiaro::gl::clearTransparent();
            lumiaro::gl::readPixelsBgra(kWidth, kHeight, frame.bits());
        });
        target.release();
    }
    context.doneCurrent();
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_LoadStall(benchmark::State& state)
{
    for (auto _ : state) {
        // A 1 ms tick on the GUI thread: the longest gap between two ticks is the longest stall,
        // from the request through the first show to the first frame, as the pet starts.
        QElapsedTimer gap;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, gap.nsecsElapsed());
            gap.restart();
        });
        auto widget = std::make_unique<Live2DWidget>();
        widget->setWindowFlags(Qt::FramelessWindowHint);
        widget->resize(kWidth, kHeight);
        gap.start();
        tick.start();
        const bool ok = load(*widget);
        widget->show();
        const bool drawn = waitFor([&] { return !widget->frame().isNull(); });
        tick.stop();
        if (!ok || !drawn) {
            state.SkipWithError("the character did not load");
            return;
        }
        g_stallMs = std::max(g_stallMs, double(longest) / 1e6);
    }
    state.counters["longest_stall_ms"] = g_stallMs;
}
BENCHMARK(BM_LoadStall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

/// Counts the paints of a widget: one for each frame the pet's timer draws.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
    int paints = 0;
};

double g_idleFramesPerSecond = -1;
double g_idleSharePct = -1;
double g_idleGuiSharePct = -1;
double g_idleRasteriserSharePct = -1;
int g_idleWatchedSeconds = 0;
double g_idleDrawnPerSecond = -1;
int g_idleIntervalMs = -1;
/// The tick of the idle motion alone where the pet is rasterised: slower on the CPU.
int g_idleMotionIntervalMs = -1;
int g_hiddenFrames = -1;
/// Whether the idle pet's last frame drew its masks into the frame's own target: one piece of
/// work for the rasteriser instead of two.
int g_idleMasksInFrame = -1;

bool masksDrawnInFrame()
{
    const lumiaro::LAppLive2DManager* manager = lumiaro::LAppLive2DManager::Existing();
    const lumiaro::LAppModel* model = manager ? manager->GetModel(0) : nullptr;
    return model && model->GetRenderer() && model->GetRenderer()->drewMasksInFrame();
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.hasExpired(ms); }, ms + 1000);
}

/// Runs the event loop for `ms`, asleep between events as the program is.
void sleepInEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_IdleAndHidden(benchmark::State& state)
{
    for (auto _ : state) {
        auto widget = shownPet();
        if (!load(*widget)) {
            state.SkipWithError("the character did not load");
            return;
        }
        runFor(2500); // past the two seconds without activity
        PaintCounter counter(widget.get());
        runFor(1000);
        g_idleFramesPerSecond = counter.paints;
        g_idleIntervalMs = widget->frameInterval();
        g_idleMotionIntervalMs = widget->isSoftwareRasteriser()
                                     ? lumiaro::FramePacing::kSoftwareIdleMotionIntervalMs
                                     : lumiaro::FramePacing::kIdleIntervalMs;
        // The process's CPU while the pet stays shown and idle, against the time watched.
        QElapsedTimer watched;
        watched.start();
        counter.paints = 0;
        const double before = cpuSeconds();
        const double guiBefore = threadCpuSeconds();
        const double rasteriserBefore = rasteriserCpuSeconds();
        g_idleWatchedSeconds = idleWatchMs() / 1000;
        sleepInEventsFor(idleWatchMs());
        const double watchedSeconds = double(watched.nsecsElapsed()) / 1e9;
        g_idleSharePct = 100.0 * (cpuSeconds() - before) / watchedSeconds;
        g_idleGuiSharePct = 100.0 * (threadCpuSeconds() - guiBefore) / watchedSeconds;
        g_idleRasteriserSharePct =
            100.0 * (rasteriserCpuSeconds() - rasteriserBefore) / watchedSeconds;
        g_idleDrawnPerSecond = double(counter.paints) / watchedSeconds;
        g_idleMasksInFrame = masksDrawnInFrame() ? 1 : 0;
        widget->hide();
        counter.paints = 0;
        runFor(1000);
        g_hiddenFrames = counter.paints;
    }
    state.counters["idle_fps"] = g_idleFramesPerSecond;
    state.counters["idle_core_%"] = g_idleSharePct;
    state.counters["idle_gui_%"] = g_idleGuiSharePct;
    state.counters["hidden_frames"] = g_hiddenFrames;
}
BENCHMARK(BM_IdleAndHidden)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

std::string rendererName()
{
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface))
        return "no GL";
    const std::string name = lumiaro::gl::rendererString();
    context.doneCurrent();
    return name;
}

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("GL: %s\n", rendererName().c_str());
    if (g_frame.meanMs >= 0)
        std::printf("a frame at %dx%d: mean %.2f ms (at most %.0f ms): %s; p99 %.2f ms (at most "
                    "%.0f ms): %s; %.2f ms of the process's CPU\n",
                    kWidth, kHeight, g_frame.meanMs, kFrameBudgetMs,
                    g_frame.meanMs <= kFrameBudgetMs ? "ok" : "TOO SLOW", g_frame.p99Ms,
                    kFrameBudgetMs, g_frame.p99Ms <= kFrameBudgetMs ? "ok" : "TOO SLOW",
                    g_frame.cpuMs);
    if (g_pacedFrame.meanMs >= 0)
        std::printf("a frame at the timer's pace, %d ms apart: mean %.2f ms (at most %.0f ms): %s; "
                    "p99 %.2f ms (at most %.0f ms): %s\n",
                    lumiaro::FramePacing::kActiveIntervalMs, g_pacedFrame.meanMs, kFrameBudgetMs,
                    g_pacedFrame.meanMs <= kFrameBudgetMs ? "ok" : "TOO SLOW", g_pacedFrame.p99Ms,
                    kFrameBudgetMs, g_pacedFrame.p99Ms <= kFrameBudgetMs ? "ok" : "TOO SLOW");
    // A slow frame whose CPU time is that of any other waited for a core: the rasteriser splits
    // each frame over its threads, and the calling thread waits for the last of them.
    if (g_frame.meanMs >= 0)
        std::printf("the slowest 1 %% of frames: %.2f ms of the process's CPU each, %.2f ms of it "
                    "on the calling thread (all frames: %.2f ms, %.2f ms)\n",
                    g_frame.slowCpuMs, g_frame.slowThreadCpuMs, g_frame.cpuMs, g_frame.threadCpuMs);
    if (g_frame.meanMs >= 0 && g_floor.meanMs > 0) {
        const auto named = [](const char* what, double ms) {
            char name[64];
            std::snprintf(name, sizeof name, "%s (%.2f ms)", what, ms);
            return std::string(name);
        };
        bench::printValueRatio(named("a frame, mean", g_frame.meanMs), g_frame.meanMs,
                               named("an empty frame of the same size", g_floor.meanMs),
                               g_floor.meanMs, kFloorCeiling);
        bench::printValueRatio(named("a frame, p99", g_frame.p99Ms), g_frame.p99Ms,
                               named("an empty frame of the same size", g_floor.p99Ms),
                               g_floor.p99Ms, kFloorCeiling);
    }
    if (g_stallMs >= 0)
        std::printf(
            "the GUI thread's longest stall while a model loads: %.2f ms, under %.0f ms: %s\n",
            g_stallMs, kStallBudgetMs, g_stallMs < kStallBudgetMs ? "ok" : "TOO LONG");
    // On the CPU the idle motion alone is drawn about once a second, which a second watched may
    // just miss; the five seconds watched after it show it.
    if (g_idleIntervalMs >= 0)
        std::printf("idle: a tick every %d ms (%d ms expected), %.0f frames drawn in a second as "
                    "the idle motion moves: %s; hidden: %d frames in a second: %s\n",
                    g_idleIntervalMs, g_idleMotionIntervalMs, g_idleFramesPerSecond,
                    g_idleIntervalMs == g_idleMotionIntervalMs
                            && (g_idleFramesPerSecond >= 1 || g_idleDrawnPerSecond >= 0.5)
                        ? "ok"
                        : "WRONG CADENCE",
                    g_hiddenFrames, g_hiddenFrames == 0 ? "ok" : "DRAWS WHILE HIDDEN");
    if (g_idleSharePct >= 0)
        std::printf("shown and idle: %.2f %% of one core over %d s (under %.0f %%): %s\n",
                    g_idleSharePct, g_idleWatchedSeconds, kIdleShareLimit,
                    g_idleSharePct < kIdleShareLimit ? "ok" : "TOO BUSY");
    // Where the idle share goes: the GUI thread ticks, draws, reads back and paints; the
    // rasteriser's threads shade the frames; the rest is the display connection's reader and
    // Qt's own. Each frame shown was drawn once.
    if (g_idleSharePct >= 0 && g_idleDrawnPerSecond > 0)
        std::printf("shown and idle, split: the GUI thread %.2f %%, the rasteriser's threads "
                    "%.2f %%, the other threads %.2f %%; %.1f frames shown a second at %.2f ms of "
                    "the process's CPU each\n",
                    g_idleGuiSharePct, g_idleRasteriserSharePct,
                    std::max(0.0, g_idleSharePct - g_idleGuiSharePct - g_idleRasteriserSharePct),
                    g_idleDrawnPerSecond, 10.0 * g_idleSharePct / g_idleDrawnPerSecond);
    if (g_idleMasksInFrame >= 0)
        std::printf("shown and idle: the masks drawn %s\n",
                    g_idleMasksInFrame ? "into the frame's own target (one piece of work a frame)"
                                       : "into a target of their own (two pieces of work a frame)");
    return 0;
}
