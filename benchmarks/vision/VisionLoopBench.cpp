// The game vision as it runs during play, against the local server: the window system's read of
// a 1080p window, and the whole loop over such a window for a few uploads, which gives the GUI
// thread's longest stall and how long a captured frame takes to reach the server; then the loop
// left running for minutes, with a clip at every few seconds of speech, for whether its memory
// stays flat.

#include "BenchSupport.h"
#include "PlayShare.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/UserSession.h"
#include "platform/desktop/WindowCapture.h"
#include "proto/e_common.pb.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "vision/GameVision.h"
#include "vision/capture/GameWindowRules.h"
#include "vision/capture/WindowCapturer.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "vision/upload/GameVisionWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGame = 3;
constexpr int kUploads = 4;
/// The clip thread's name as the system keeps it, cut to 15 characters.
constexpr std::string_view kClipThread = "VideoEncodeThre";

/// A full-HD window that stands in for a game's.
class GameWindow : public QRasterWindow {
public:
    GameWindow()
    {
        setFlag(Qt::FramelessWindowHint);
        resize(kWidth, kHeight);
        show();
        test::waitUntil([this] { return isExposed(); }, seconds(10));
    }

    platform::WindowHandle handle() const { return platform::WindowHandle(winId()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient sky(0, 0, kWidth, kHeight);
        sky.setColorAt(0, QColor(30, 40, 90));
        sky.setColorAt(1, QColor(200, 90, 40));
        painter.fillRect(QRect(0, 0, width(), height()), sky);
    }
};

void BM_WindowSystemReadOfA1080pWindow(benchmark::State& state)
{
    GameWindow window;
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<double> reads;
    platform::WindowCapture::Start result{};
    auto capture = platform::WindowCapture::start(
        window.handle(),
        {.frame =
             [&](platform::FrameArrival& frame) {
                 const auto start = std::chrono::steady_clock::now();
                 const platform::WindowPixels pixels = frame.read(kWidth, kHeight);
                 const double taken =
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                         .count();
                 const std::lock_guard lock(mutex);
                 if (!pixels.bytes.empty())
                     reads.push_back(taken);
                 arrived.notify_one();
             }},
        milliseconds(20), result);
    if (!capture) {
        state.SkipWithError("the window could not be captured");
        return;
    }
    std::size_t used = 0;
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, seconds(5), [&] { return reads.size() > used; });
        if (reads.size() <= used) {
            state.SkipWithError("no frame came");
            break;
        }
        state.SetIterationTime(reads[used++]);
    }
    capture.reset();
}
BENCHMARK(BM_WindowSystemReadOfA1080pWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

/// Each play loop's share of a core, by what it watched, from its last run.
std::map<std::string, double>& loopShares()
{
    static std::map<std::string, double> shares;
    return shares;
}

/// Shares of runs that are not a play session's steady state, printed without its target.
std::map<std::string, double>& otherShares()
{
    static std::map<std::string, double> shares;
    return shares;
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The demo user plays game 3 in a room, having consented to its recording.
struct Play {
    Play()
    {
        auto& session = UserSession::instance();
        session.init([](const auto& give) { give(QStringLiteral("bench-device")); });
        bool signedIn = false;
        session.authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(), {},
                             [&](bool ok, int) { signedIn = ok; });
        test::waitUntil([&] { return signedIn; }, seconds(20));
        UserConfig::setUserId(session.userId());
        permission.setScreenRecordStatus(lumiaro::buddy::PermissionStatus::Granted);
        record.beginSession(QString::number(kGame));
        record.SetPlaying(true);
    }
    ~Play() { record.StopPlaying(); }

    test::LocalServer server;
    /// The consent that the vision asks.
    lumiaro::vision::ScreenRecordPermissionManager permission;
    /// The play session's record that the vision uploads for.
    lumiaro::buddy::BuddyPlayStatus record;
};

/// Clears the server's uploads and starts capturing the game window; false, with the run
/// skipped, when the window cannot be captured.
bool startCapture(benchmark::State& state, Play& play, const GameWindow& window,
                  lumiaro::vision::GameVision& vision)
{
    play.server.control("vision_uploads", {{"clear", true}});
    vision.setRoomSource([] { return lumiaro::vision::UploadRoom{"room-bench", "agent-1"}; });
    if (vision.startCapture(window.handle()) == 0)
        return true;
    state.SkipWithError("the window could not be captured");
    return false;
}

void BM_VisionLoopOverA1080pGame(benchmark::State& state)
{
    Play play;
    GameWindow window;
    lumiaro::vision::GameVisionWorker::setFrameInterval(2);
    wgc::WindowCapturer capturer;
    for (auto _ : state) {
        lumiaro::vision::GameVision vision{play.record, play.permission, capturer};
        if (!startCapture(state, play, window, vision))
            return;
        // The GUI thread's longest gap between two ticks of a 1 ms timer while the loop runs.
        qint64 longestStallMs = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout,
                         [&] { longestStallMs = std::max(longestStallMs, sinceTick.restart()); });
        probe.start();
        QElapsedTimer watched;
        watched.start();
        const double cpuBefore = processCpuSeconds();
        vision.startDetect(kGame, {}, {}, {}, {});
        QJsonArray uploads;
        test::waitUntil(
            [&] {
                uploads = play.server.control("vision_uploads")["uploads"].toArray();
                return uploads.size() >= kUploads;
            },
            seconds(60));
        const double cpuShare =
            100.0 * (processCpuSeconds() - cpuBefore) / (double(watched.nsecsElapsed()) / 1e9);
        probe.stop();
        vision.stopDetect();
        vision.stopCapture();
        if (uploads.size() < kUploads) {
            state.SkipWithError("the uploads did not come");
            return;
        }
        double latencySum = 0;
        qint64 latencyMax = 0;
        for (const auto& each : uploads) {
            const QJsonObject upload = each.toObject();
            const qint64 captured = upload["ext_info"]["payload_time"].toString().toLongLong();
            const qint64 latency = qint64(upload["time"].toDouble()) - captured;
            latencySum += double(latency);
            latencyMax = std::max(latencyMax, latency);
        }
        state.counters["gui_longest_stall_ms"] = double(longestStallMs);
        state.counters["capture_to_upload_ms"] = latencySum / uploads.size();
        state.counters["capture_to_upload_max_ms"] = double(latencyMax);
        // The whole process while the game is watched: capture, letterbox, uploads, recognition.
        state.counters["core_share_%"] = cpuShare;
        // A few seconds from the watch's start, in which the benchmark's own 1 ms probe and its
        // polls of the server for the uploads run too: not a play session's share (the minutes'
        // run is), so it has no target.
        otherShares()["the play loop over a 1080p game until " + std::to_string(kUploads)
                      + " uploads, from its start (the GUI thread's 1 ms probe included)"] =
            cpuShare;
    }
}
BENCHMARK(BM_VisionLoopOverA1080pGame)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

/// What each thread of the process has spent, by its name; threads of one name add up.
struct ThreadUse {
    double cpuSeconds = 0;
    /// Its minor page faults: on a heap, mostly pages taken fresh from the system, which clears
    /// each before its first use.
    double freshPages = 0;
};

std::map<std::string, ThreadUse> threadUse()
{
    std::map<std::string, ThreadUse> use;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream commFile(task.path() / "comm");
        std::ifstream statFile(task.path() / "stat");
        std::string name, stat;
        if (!std::getline(commFile, name) || !std::getline(statFile, stat))
            continue;
        // The fields after the name, which is in parentheses and may hold spaces: the 8th of
        // them counts the minor faults, the 12th and 13th are the user and system time.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double user = 0, system = 0, faults = 0;
        for (int index = 0; fields >> field; ++index) {
            if (index == 7)
                faults = std::stod(field);
            if (index == 11)
                user = std::stod(field);
            if (index == 12) {
                system = std::stod(field);
                break;
            }
        }
        use[name].cpuSeconds += (user + system) / tick;
        use[name].freshPages += faults;
    }
    return use;
}

/// Runs the event loop for `time`, asleep between events as the program's own loop is: a loop
/// that looked for events every millisecond would add its own turns to the share it measures.
void runEventLoopFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

/// Minutes of play that the memory is watched for; LUMIARO_SOAK_MINUTES asks for more.
int soakMinutes()
{
    const int asked = qEnvironmentVariableIntValue("LUMIARO_SOAK_MINUTES");
    return asked > 0 ? asked : 3;
}

double residentMb()
{
    return bench::procValue("/proc/self/status", "VmRSS:") / 1024.0;
}

/// The least-squares slope of `values` over `times`, per unit of time.
double slope(const std::vector<double>& times, const std::vector<double>& values)
{
    const double n = double(times.size());
    double sumT = 0, sumV = 0, sumTT = 0, sumTV = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        sumT += times[i];
        sumV += values[i];
        sumTT += times[i] * times[i];
        sumTV += times[i] * values[i];
    }
    const double spread = n * sumTT - sumT * sumT;
    return spread > 0 ? (n * sumTV - sumT * sumV) / spread : 0;
}

void BM_VisionLoopMemoryOverMinutes(benchmark::State& state)
{
    constexpr auto kWarmUp = seconds(30);
    constexpr auto kSampleEvery = seconds(10);
    constexpr auto kSpeechEvery = seconds(5);
    Play play;
    GameWindow window;
    // The bench's own window is the game: its process and nothing else.
    lumiaro::vision::GameWindowRule rule;
    rule.name = "bench";
    rule.gameId = kGame;
    rule.processNames = {QCoreApplication::applicationName().toUtf8()};
    lumiaro::vision::setGameRulesSource([rule] { return QList{rule}; });
    lumiaro::vision::GameVisionWorker::setFrameInterval(2);
    wgc::WindowCapturer capturer;
    for (auto _ : state) {
        lumiaro::vision::GameVision vision{play.record, play.permission, capturer};
        if (!startCapture(state, play, window, vision))
            return;
        vision.startDetect(kGame, {}, {}, {}, {});
        int clips = 0;
        int speechStarts = 0;
        QTimer speech;
        speech.setInterval(kSpeechEvery);
        QObject::connect(&speech, &QTimer::timeout, [&] {
            clips += vision.takeSpeechVideo().empty() ? 0 : 1;
            ++speechStarts;
            vision.onSpeechStart(QString::number(kGame));
        });
        speech.start();
        runEventLoopFor(kWarmUp);
        const double startMb = residentMb();
        double peakMb = startMb;
        std::vector<double> minutes, megabytes;
        QElapsedTimer watched;
        watched.start();
        const double cpuBefore = processCpuSeconds();
        const std::map<std::string, ThreadUse> threadsBefore = threadUse();
        const int speechStartsBefore = speechStarts;
        while (watched.durationElapsed() < std::chrono::minutes(soakMinutes())) {
            runEventLoopFor(kSampleEvery);
            const double now = residentMb();
            peakMb = std::max(peakMb, now);
            minutes.push_back(double(watched.elapsed()) / 60'000.0);
            megabytes.push_back(now);
        }
        const double watchedSeconds = double(watched.nsecsElapsed()) / 1e9;
        const double cpuShare = 100.0 * (processCpuSeconds() - cpuBefore) / watchedSeconds;
        // Whose the share is, thread by thread; a thread that ended in the minutes is not seen.
        const int watchedSpeechStarts = speechStarts - speechStartsBefore;
        for (const auto& [name, after] : threadUse()) {
            const auto before = threadsBefore.find(name);
            const ThreadUse earlier = before == threadsBefore.end() ? ThreadUse() : before->second;
            const double used = after.cpuSeconds - earlier.cpuSeconds;
            if (used > 0)
                state.counters["thread " + name + " %"] = 100.0 * used / watchedSeconds;
            // The clip thread works only for speech starts: what each one cost it.
            if (name == kClipThread && watchedSpeechStarts > 0) {
                state.counters["clip_cpu_ms"] = 1000.0 * used / watchedSpeechStarts;
                state.counters["clip_fresh_pages"] =
                    (after.freshPages - earlier.freshPages) / watchedSpeechStarts;
            }
        }
        speech.stop();
        const qsizetype uploads = play.server.record("UploadData").size();
        vision.stopDetect();
        vision.stopCapture();
        state.counters["rss_after_warm_up_mb"] = startMb;
        state.counters["rss_end_mb"] = megabytes.empty() ? startMb : megabytes.back();
        state.counters["rss_peak_mb"] = peakMb;
        // Extrapolated from the minutes watched, not measured over a whole hour.
        state.counters["rss_growth_mb_per_hour"] = slope(minutes, megabytes) * 60;
        state.counters["minutes_watched"] = double(watched.elapsed()) / 60'000.0;
        state.counters["clips"] = clips;
        state.counters["uploads"] = double(uploads);
        // The whole process over the minutes watched, past the warm-up.
        state.counters["core_share_%"] = cpuShare;
        loopShares()["the play loop over " + std::to_string(soakMinutes())
                     + (soakMinutes() == 1 ? " minute" : " minutes")
                     + ", a speech start every 5 s"] = cpuShare;
    }
    lumiaro::vision::setGameRulesSource({});
}
BENCHMARK(BM_VisionLoopMemoryOverMinutes)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}

void vision_bench::printLoopShares()
{
    for (const auto& [what, share] : loopShares())
        std::printf("%s: %.2f %% of one core, the whole process (under %.0f %%): %s\n",
                    what.c_str(), share, kPlayShareLimit,
                    share < kPlayShareLimit ? "ok" : "TOO BUSY");
    for (const auto& [what, share] : otherShares())
        std::printf("%s: %.2f %% of one core, the whole process (no target)\n", what.c_str(),
                    share);
}
