// The membership centre from the click that opens it to its first painted plan cards, once from
// the per-user cache and once with nothing cached, against the local server; and the GUI thread's
// longest stall while the page loads, measured by a 1 ms timer that should never wait long.

#include "BenchSupport.h"

#include "commerce/CommerceService.h"
#include "commerce/views/membership/MembershipVipCard.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "support/server/LocalServer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kFrameMs = 16.0;
constexpr int kRuns = 8;

std::unique_ptr<test::LocalServer> server;
std::vector<std::string> verdicts;
double longestStallMs[2] = {0, 0};
double firstStallMs = 0;

/// Runs the event loop until `condition` holds; false when it still does not after `patience`.
/// The thread blocks in the loop between events and never sleeps: a sleep would hold back the
/// stall meter's ticks and count as a stall of the page.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds patience = std::chrono::seconds(60))
{
    const QDeadlineTimer deadline(patience);
    // Wakes the loop at the deadline when nothing else happens.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(patience);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

/// Runs the event loop for `time`.
void runEventsFor(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

void signIn()
{
    server = std::make_unique<test::LocalServer>();
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("bench-device")); });
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server->signInCode(), {},
                                         [&](bool ok, int) { signedIn = ok; });
    if (!waitUntil([&] { return signedIn.has_value(); }, std::chrono::seconds(20)) || !*signedIn)
        throw std::runtime_error("the demo user could not sign in");
    UserConfig::setUserId(UserSession::instance().userId());
}

/// Notes when a plan card with its plans is first painted.
class FirstCardsPaint : public QObject {
public:
    FirstCardsPaint() { qApp->installEventFilter(this); }
    ~FirstCardsPaint() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            auto* card = qobject_cast<MembershipVipCard*>(receiver);
            if (card && !card->planCells().isEmpty())
                painted = true;
        }
        return false;
    }

    bool painted = false;
};

/// The longest gap between the ticks of a 1 ms timer beyond its period.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            longest = std::max(longest, now - m_last - 1.0);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }

    double longest = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
};

void openPage(benchmark::State& state, bool cached)
{
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    QWidget host;
    host.setGeometry(0, 0, 1920, 1080);
    host.show();
    runEventsFor(std::chrono::milliseconds(200));
    {
        // The first page of the run fills the cache and warms the fonts and pictures; its stall
        // is reported on its own line.
        FirstCardsPaint paint;
        StallMeter stalls;
        runEventsFor(std::chrono::milliseconds(20));
        stalls.longest = 0;
        MembershipWindow warm(commerce, 0, &host);
        warm.setGeometry(host.rect());
        warm.show();
        waitUntil([&] { return paint.painted && !warm.isRefreshing(); });
        runEventsFor(std::chrono::milliseconds(300));
        firstStallMs = std::max(firstStallMs, stalls.longest);
    }
    for (auto _ : state) {
        if (!cached) {
            UserConfig::setMembershipGoodsCache({});
            UserConfig::setMembershipBannerCache({});
        }
        FirstCardsPaint paint;
        StallMeter stalls;
        runEventsFor(std::chrono::milliseconds(20));
        stalls.longest = 0;
        QElapsedTimer clock;
        clock.start();
        auto* page = new MembershipWindow(commerce, 0, &host);
        page->setGeometry(host.rect());
        page->show();

        if (!waitUntil([&] { return paint.painted; }, std::chrono::seconds(10)))
            state.SkipWithError("the plan cards never painted");
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        waitUntil([&] { return !page->isRefreshing(); }, std::chrono::seconds(10));
        runEventsFor(std::chrono::milliseconds(300));
        longestStallMs[cached] = std::max(longestStallMs[cached], stalls.longest);
        delete page;
    }
}

void fromCache(benchmark::State& state)
{
    openPage(state, true);
}

void fromServer(benchmark::State& state)
{
    openPage(state, false);
}

}

BENCHMARK(fromCache)
    ->Name("membership_cards_from_cache")
    ->Iterations(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(fromServer)
    ->Name("membership_cards_from_server")
    ->Iterations(kRuns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bench::usePrivateFolders();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    signIn();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison("membership_cards_from_server/iterations:8/manual_time",
                             "membership_cards_from_cache/iterations:8/manual_time");
    for (const bool cached : {true, false}) {
        const double stall = longestStallMs[cached];
        std::printf("membership page %s: longest GUI thread stall %.1f ms, under %.0f ms: %s\n",
                    cached ? "from the cache" : "from the server", stall, kFrameMs,
                    stall < kFrameMs ? "yes" : "NO");
    }
    std::printf("membership page, first opening in the process: longest GUI thread stall %.1f ms "
                "(fonts and pictures loaded on the way; no target)\n",
                firstStallMs);
    benchmark::Shutdown();
    UserSession::instance().logout();
    server.reset();
    return 0;
}
