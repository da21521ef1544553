// The game vision as it runs during play, against the local server: the window system's read of
// a 1080p window, and the whole loop over such a window for a few uploads, which gives the GUI
// thread's longest stall and how long a captured frame takes to reach the server.

#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/session/UserSession.h"
#include "platform/desktop/WindowCapture.h"
#include "proto/e_common.pb.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "vision/GameVision.h"
#include "vision/consent/ScreenRecordPermissionManager.h"
#include "vision/upload/GameVisionWorker.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kGame = 3;
constexpr int kUploads = 4;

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
        lumiaro::vision::ScreenRecordPermissionManager::instance().setScreenRecordStatus(
            lumiaro::buddy::PermissionStatus::Granted);
        lumiaro::buddy::BuddyPlayStatus::instance().beginSession(QString::number(kGame));
        lumiaro::buddy::BuddyPlayStatus::instance().SetPlaying(true);
    }
    ~Play() { lumiaro::buddy::BuddyPlayStatus::instance().StopPlaying(); }

    test::LocalServer server;
};

void BM_VisionLoopOverA1080pGame(benchmark::State& state)
{
    Play play;
    GameWindow window;
    lumiaro::vision::GameVisionWorker::setFrameInterval(2);
    for (auto _ : state) {
        play.server.control("vision_uploads", {{"clear", true}});
        lumiaro::vision::GameVision vision;
        vision.setRoomSource([] { return lumiaro::vision::UploadRoom{"room-bench", "agent-1"}; });
        if (vision.startCapture(window.handle()) != 0) {
            state.SkipWithError("the window could not be captured");
            return;
        }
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
        vision.startDetect(kGame, {}, {}, {}, {});
        QJsonArray uploads;
        test::waitUntil(
            [&] {
                uploads = play.server.control("vision_uploads")["uploads"].toArray();
                return uploads.size() >= kUploads;
            },
            seconds(60));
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
    }
}
BENCHMARK(BM_VisionLoopOverA1080pGame)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}
