// The desktop pet's renderer with the generated character at its window size of 270 × 540: what a
// frame costs on the GL the desktop has (software rasterising in the private desktop), and how
// long the GUI thread stalls at most while a model loads.

#include "BenchSupport.h"

#include "pet/render/GlCalls.h"
#include "pet/render/Live2DWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using lumiaro::Live2DWidget;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 540;
constexpr double kFrameBudgetMs = 8.0;
constexpr double kStallBudgetMs = 16.0;

const QString kModel = QStringLiteral(PET_CHARACTER_DIR "/pet.model3.json");

double g_frameMs = -1;
double g_stallMs = -1;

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

void BM_Frame(benchmark::State& state)
{
    auto widget = shownPet();
    if (!load(*widget)) {
        state.SkipWithError("the character did not load");
        return;
    }
    widget->setRenderingActive(false); // only the frames measured here
    for (int warm = 0; warm < 10; ++warm)
        widget->renderNow(false);
    QElapsedTimer clock;
    qint64 frames = 0;
    clock.start();
    for (auto _ : state) {
        widget->renderNow(false);
        ++frames;
    }
    g_frameMs = double(clock.nsecsElapsed()) / 1e6 / double(std::max<qint64>(frames, 1));
    state.counters["ms_per_frame"] = g_frameMs;
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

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
int g_idleIntervalMs = -1;
int g_hiddenFrames = -1;

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.hasExpired(ms); }, ms + 1000);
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
        widget->hide();
        counter.paints = 0;
        runFor(1000);
        g_hiddenFrames = counter.paints;
    }
    state.counters["idle_fps"] = g_idleFramesPerSecond;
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
    if (g_frameMs >= 0)
        std::printf("a frame at %dx%d: %.2f ms, at most %.0f ms: %s\n", kWidth, kHeight, g_frameMs,
                    kFrameBudgetMs, g_frameMs <= kFrameBudgetMs ? "ok" : "TOO SLOW");
    if (g_stallMs >= 0)
        std::printf(
            "the GUI thread's longest stall while a model loads: %.2f ms, under %.0f ms: %s\n",
            g_stallMs, kStallBudgetMs, g_stallMs < kStallBudgetMs ? "ok" : "TOO LONG");
    if (g_idleIntervalMs >= 0)
        std::printf(
            "idle: a frame every %d ms (%.0f a second): %s; hidden: %d frames in a second: %s\n",
            g_idleIntervalMs, g_idleFramesPerSecond,
            g_idleIntervalMs == 22 && g_idleFramesPerSecond >= 40 ? "ok" : "WRONG CADENCE",
            g_hiddenFrames, g_hiddenFrames == 0 ? "ok" : "DRAWS WHILE HIDDEN");
    return 0;
}
