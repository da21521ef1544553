// The room scene in the host window. Four questions: does anything of it render while the
// window is in the background or the room is hidden; does a resize gesture render the scene once
// instead of at every step; what one steady frame of the room costs; and how long from the 大厅
// click to the first painted room, the first time and again.
//
// Each time has a target of what the user needs. A steady frame, from the start of its frame to
// its end, fits a 60 Hz display's frame budget, 16.7 ms, on average and at its 99th percentile:
// a frame over it is a frame the screen shows twice. The first painted room after the click is
// held to the target the first page has at start-up, where it may take 3 times its floor: here
// the floor is the same room opened again, with everything it needs loaded. Before the click the
// process has readied what the program readies once its first page is on the screen.
//
// The program's caches outlive it in the user's cache folder: the QML disk cache, and the GL
// driver's cache of the shaders it compiled, which the first paint of a room fills when it finds
// it empty. So the first opening is timed twice: in this run, whose private folders start empty
// as on the very first day, and in a second run of this program over the cache folder that the
// first left, as in every later session. The verdict is the empty caches' first opening, the
// slowest a user meets: on the first day, and again after each update of the driver, whose
// cache then no longer holds.

#include "BenchSupport.h"

#include "account/AgentInfoManager.h"
#include "commerce/CommerceService.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/MainWindowManager.h"
#include "mainwindow/RoomPage.h"
#include "proto/e_common.pb.h"
#include "roomscene/RoomScenePage.h"
#include "roomscene/RoomSceneWarmUp.h"
#include "roomscene/page/SnapshotOverlay.h"
#include "support/BuildFolders.h"
#include "support/session/ChatPageStandIn.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using lumiaro::MainWindowManager;
using lumiaro::roomscene::RoomScenePage;

constexpr int kIdleMs = 2000;
constexpr int kResizeSteps = 24;
constexpr int kStepPx = 8;
constexpr int kTimeoutMs = 20'000;
constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr double kAllowedFirstRatio = 3.0;
/// The floor is the median of this many re-openings: one of them alone may meet a busy moment of
/// the machine and pass a slow first opening.
constexpr int kAgainRuns = 5;
constexpr int kSettleMs = 500;
/// Runs this program again over the cache folder that names its value, and prints only the line
/// of its openings that the first run reads.
constexpr char kLaterRunFlag[] = "--later-run-over-caches=";
constexpr char kOpeningsLine[] = "openings over an earlier run's caches:";
constexpr int kLaterRunTimeoutMs = 120'000;

std::vector<std::string> verdicts;
double firstPaintMs = -1;
double againPaintMs = -1;
double steadyFrameMs = -1;
double steadyFrameP99Ms = -1;

struct Openings {
    double firstMs = -1;
    double againMs = -1;
};

/// The first and again times of a second run of this program over `cacheFolder`; none when that
/// run printed none.
Openings openingsOfLaterRun(const std::string& cacheFolder)
{
    QProcess later;
    later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    later.start(QCoreApplication::applicationFilePath(),
                {QString::fromStdString(kLaterRunFlag + cacheFolder)});
    if (!later.waitForFinished(kLaterRunTimeoutMs))
        later.kill();
    Openings openings;
    for (const QByteArray& line : later.readAllStandardOutput().split('\n')) {
        if (line.startsWith(kOpeningsLine))
            std::sscanf(line.constData() + std::strlen(kOpeningsLine), "%lf %lf", &openings.firstMs,
                        &openings.againMs);
    }
    return openings;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& done, int timeoutMs = kTimeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// Counts the scene's rendered frames, and times each frame from its start to its end.
class FrameCounter : public QObject {
public:
    explicit FrameCounter(QQuickWidget* scene)
    {
        QQuickWindow* window = scene->quickWindow();
        connect(
            window, &QQuickWindow::afterRendering, this, [this] { ++frames; },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::beforeFrameBegin, this, [this] { m_frame.start(); },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::afterFrameEnd, this,
            [this] {
                if (m_frame.isValid())
                    frameMs.push_back(double(m_frame.nsecsElapsed()) / 1e6);
                m_frame.invalidate();
            },
            Qt::DirectConnection);
    }
    double meanFrameMs() const
    {
        double total = 0;
        for (double ms : frameMs)
            total += ms;
        return frameMs.empty() ? -1 : total / double(frameMs.size());
    }
    double p99FrameMs() const
    {
        if (frameMs.empty())
            return -1;
        std::vector<double> sorted = frameMs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(0.99 * double(sorted.size())))];
    }
    int frames = 0;
    std::vector<double> frameMs;

private:
    QElapsedTimer m_frame;
};

RoomScenePage* currentRoom(const MainWindowManager& manager)
{
    lumiaro::MainWindow* host = manager.hostWindow();
    return host ? qobject_cast<RoomScenePage*>(host->currentPage()) : nullptr;
}

/// The scenes that have rendered a frame of their room: a view shows its first frames before its
/// room is made, and those are empty.
QSet<const QQuickWindow*> scenesWithRoom;

/// Sees the first paint of a room's scene on screen, with the room in it. The first room makes
/// its scene only once the host window has renewed its surface, so the scene may not exist yet at
/// the click: every paint in the application is looked at.
class FirstRoomPaint : public QObject {
public:
    FirstRoomPaint() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            if (auto* scene = qobject_cast<QQuickWidget*>(watched); scene && inRoom(scene)) {
                watchFrames(scene);
                painted = scenesWithRoom.contains(scene->quickWindow());
            }
        }
        return false;
    }
    bool painted = false;

private:
    static bool inRoom(const QQuickWidget* scene)
    {
        for (QWidget* up = scene->parentWidget(); up; up = up->parentWidget()) {
            if (qobject_cast<RoomScenePage*>(up))
                return true;
        }
        return false;
    }
    static void watchFrames(QQuickWidget* scene)
    {
        QQuickWindow* window = scene->quickWindow();
        if (!window || window->property(kWatchedProperty).toBool())
            return;
        window->setProperty(kWatchedProperty, true);
        QObject::connect(
            window, &QQuickWindow::afterRendering, window,
            [scene, window] {
                if (scene->rootObject())
                    scenesWithRoom.insert(window);
            },
            Qt::DirectConnection);
    }
    static constexpr char kWatchedProperty[] = "benchWatchesFrames";
};

/// From the 大厅 click to the first paint of the room on screen, in milliseconds.
double openRoomMs(MainWindowManager& manager)
{
    FirstRoomPaint watcher;
    QElapsedTimer clock;
    clock.start();
    manager.openRoomScene();
    if (!currentRoom(manager) || !runUntil([&] { return watcher.painted; }))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

void goBackToChat(const MainWindowManager& manager, RoomScenePage* room)
{
    emit room->goBackRequested();
    runUntil([&] { return !currentRoom(manager); });
}

void sendMouse(QWidget* window, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(window->mapToGlobal(local)), Qt::LeftButton,
                      buttons, Qt::NoModifier);
    // The window's border is watched on its native window, which sees each event first.
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

void roomScene(benchmark::State& state)
{
    RedDotService redDots;
    AgentInfoManager agents;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    for (auto _ : state) {
        MainWindowManager manager;
        manager.setRoomPageKit({.create = [](const nexo::qz::common::ChatRoomInfo&,
                                             QWidget* host) -> lumiaro::RoomPage* {
                                    return new test::ChatPageStandIn(host);
                                },
                                .clearVoiceWaves = [] {}});
        manager.setRoomSceneFactory([&manager, &redDots, &agents, &commerce](QWidget* host) {
            return new RoomScenePage(manager, redDots, agents, commerce, host);
        });
        nexo::qz::common::ChatRoomInfo info;
        info.set_agent_id("A1");
        manager.openChatRoomWindow(info);
        lumiaro::MainWindow* host = manager.hostWindow();
        runUntil([&] { return host->isVisible() && host->isActiveWindow(); }, 3000);
        // As in the program, the first page on the screen starts the process's warm-up, which
        // has long finished when the user first clicks 大厅.
        double warmUpStepMs = -1;
        if (auto* warmUp = lumiaro::roomscene::RoomSceneWarmUp::start()) {
            QObject::connect(warmUp, &lumiaro::roomscene::RoomSceneWarmUp::finished, warmUp,
                             [&](double longestMs) { warmUpStepMs = longestMs; });
            runUntil([] { return !lumiaro::roomscene::RoomSceneWarmUp::running(); });
        }

        const double first = openRoomMs(manager);
        RoomScenePage* room = currentRoom(manager);
        if (!room) {
            state.SkipWithError("the room did not open");
            manager.shutdown();
            return;
        }
        std::vector<double> agains;
        for (int run = 0; run < kAgainRuns; ++run) {
            runFor(kSettleMs);
            goBackToChat(manager, room);
            agains.push_back(openRoomMs(manager));
        }
        std::ranges::sort(agains);
        // A re-opening that never painted leaves the floor unknown, as a single one did.
        const double again = agains.front() < 0 ? -1 : agains[agains.size() / 2];
        state.SetIterationTime(first / 1000.0);
        state.counters["first_ms"] = first;
        state.counters["again_ms"] = again;
        char line[200];
        std::snprintf(
            line, sizeof line,
            "大厅 click to first painted room: first %.0f ms, again %.0f ms (median of %d, "
            "%.0f–%.0f ms) (%.2fx)",
            first, again, kAgainRuns, agains.front(), agains.back(),
            again > 0 ? first / again : 0.0);
        verdicts.emplace_back(line);
        std::snprintf(line, sizeof line,
                      "warm-up after the first page: longest step on the GUI thread %.1f ms "
                      "(no target)",
                      warmUpStepMs);
        verdicts.emplace_back(line);

        firstPaintMs = first;
        againPaintMs = again;

        FrameCounter active(room->quickWidget());
        runFor(kIdleMs);
        steadyFrameMs = active.meanFrameMs();
        steadyFrameP99Ms = active.p99FrameMs();
        state.counters["frame_ms"] = steadyFrameMs;
        state.counters["frame_p99_ms"] = steadyFrameP99Ms;

        // Another window takes the focus: the room's window is in the background.
        QWidget other;
        other.setGeometry(0, 0, 200, 200);
        other.show();
        other.activateWindow();
        runUntil([&] { return !host->isActiveWindow(); }, 3000);
        runFor(300);
        FrameCounter inactive(room->quickWidget());
        runFor(kIdleMs);
        std::snprintf(line, sizeof line,
                      "room, window active: %d frames in %d s; in the background: %d frames: %s",
                      active.frames, kIdleMs / 1000, inactive.frames,
                      inactive.frames == 0 ? "ok" : "STILL ANIMATING");
        verdicts.emplace_back(line);
        other.hide();
        host->activateWindow();
        runUntil([&] { return host->isActiveWindow(); }, 3000);

        // A resize gesture by the window's corner: many steps, one render of the scene.
        runFor(500);
        FrameCounter resize(room->quickWidget());
        const QPoint corner(host->width() - 2, host->height() - 2);
        sendMouse(host, QEvent::MouseButtonPress, corner, Qt::LeftButton);
        const bool sizing = host->isInSizeMove();
        QPoint at = corner;
        for (int step = 0; step < kResizeSteps; ++step) {
            at -= QPoint(kStepPx, kStepPx / 2);
            sendMouse(host, QEvent::MouseMove, at, Qt::LeftButton);
            runFor(16);
        }
        sendMouse(host, QEvent::MouseButtonRelease, at, Qt::NoButton);
        const int during = resize.frames;
        runUntil([&] { return !host->isInSizeMove() && !room->isResizeFrozen(); }, 5000);
        runFor(100);
        const int settled = resize.frames - during;
        const lumiaro::roomscene::SnapshotOverlay* overlay = room->snapshotOverlay();
        const int snapshots = overlay ? overlay->snapshotCount() : 0;
        std::snprintf(line, sizeof line,
                      "resize gesture of %d steps%s: %d snapshot taken, %d scene frames during it "
                      "(the grab's "
                      "own included), "
                      "%d once it settled: %s",
                      kResizeSteps, sizing ? "" : " (NOT A SIZE MOVE)", snapshots, during, settled,
                      sizing && snapshots == 1 && during <= 2 && settled <= 2 ? "ok"
                                                                              : "RENDERS PER STEP");
        verdicts.emplace_back(line);

        goBackToChat(manager, room);
        FrameCounter hidden(room->quickWidget());
        runFor(kIdleMs);
        std::snprintf(line, sizeof line, "room hidden behind the chat: %d frames in %d s: %s",
                      hidden.frames, kIdleMs / 1000, hidden.frames == 0 ? "ok" : "STILL ANIMATING");
        verdicts.emplace_back(line);
        manager.shutdown();
    }
}

}

BENCHMARK(roomScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::filesystem::path folders = bench::usePrivateFolders();
    // A later run keeps its own configuration and data, and takes the first run's caches.
    const bool laterRun =
        argc > 1 && std::strncmp(argv[1], kLaterRunFlag, sizeof kLaterRunFlag - 1) == 0;
    if (laterRun) {
        setenv("XDG_CACHE_HOME", argv[1] + sizeof kLaterRunFlag - 1, 1);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    QApplication application(argc, argv);
    // The program finds its plug-ins beside itself; this one lies elsewhere in the build.
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (laterRun) {
        std::printf("%s %.3f %.3f\n", kOpeningsLine, firstPaintMs, againPaintMs);
        return 0;
    }
    const Openings later =
        firstPaintMs < 0 ? Openings{} : openingsOfLaterRun((folders / "XDG_CACHE_HOME").string());
    std::printf("\n");
    for (const std::string& line : verdicts)
        std::printf("%s\n", line.c_str());
    if (steadyFrameMs >= 0) {
        bench::printValueWithin("steady room frame, mean", steadyFrameMs, kFrameBudgetMs);
        bench::printValueWithin("steady room frame, p99", steadyFrameP99Ms, kFrameBudgetMs);
    }
    if (later.firstMs >= 0) {
        std::printf("a later run over this run's caches: first %.0f ms, again %.0f ms (%.2fx), no "
                    "verdict: the verdict is the first run's, with empty caches\n",
                    later.firstMs, later.againMs,
                    later.againMs > 0 ? later.firstMs / later.againMs : 0.0);
    } else {
        std::printf("a later run over this run's caches: NO OPENING MEASURED\n");
    }
    if (firstPaintMs >= 0)
        bench::printValueRatio("first painted room with empty caches (the verdict's)", firstPaintMs,
                               "room opened again", againPaintMs, kAllowedFirstRatio);
    return 0;
}
