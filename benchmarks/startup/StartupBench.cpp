// How long the program takes from its start to its first painted page for a remembered user,
// beside the smallest Qt program that shows a window of the same size, and what each takes of
// memory. Both are watched the same way, from outside, on the screen of the private desktop, and
// each is judged by the median of its starts.
#include "BenchSupport.h"
#include "support/BuildFolders.h"

#include "account/UserDatabaseManager.h"
#include "app/session/SessionLink.h"
#include "core/config/UserConfig.h"
#include "mainwindow/HostPlacement.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "onboarding/BotSelectionHelper.h"
#include "proto/e_common.pb.h"
#include "sdk/services/ServiceSettings.h"
#include "support/server/LocalServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <benchmark/benchmark.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kAllowedRatio = 3.0;
constexpr int kStarts = 10;
/// The character whose chat room the remembered user last had open.
constexpr char kCharacter[] = "Af1d04e04a3c44a1c390424542794072c";
/// The screen is looked at only when the X server reports that something was drawn on it, and
/// then on a coarse grid of cells along a few lines across it: while nothing changes nothing is
/// read, and the program being watched has the X server to itself. A grab of the whole screen
/// every few milliseconds took more of the machine than the program did.
constexpr int kGridColumns = 192;
constexpr int kWatchedLines = 27;
/// How often the reports of the X server are collected; collecting asks the server nothing.
constexpr int kPollIntervalMs = 1;
/// A cell has changed when a channel moved by more than this.
constexpr int kTolerance = 40;
/// How long the screen is watched after something first appeared.
constexpr qint64 kSettleMs = 2500;

/// The X server's reports of what is drawn on the screen, through a connection of its own.
class ScreenChanges {
public:
    ScreenChanges()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!extension || !extension->present)
            return;
        m_firstEvent = extension->first_event;
        std::free(xcb_damage_query_version_reply(m_connection,
                                                 xcb_damage_query_version(m_connection,
                                                                          XCB_DAMAGE_MAJOR_VERSION,
                                                                          XCB_DAMAGE_MINOR_VERSION),
                                                 nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(m_connection);
    }

    ~ScreenChanges()
    {
        if (m_damage != XCB_NONE)
            xcb_damage_destroy(m_connection, m_damage);
        xcb_disconnect(m_connection);
    }

    ScreenChanges(const ScreenChanges&) = delete;
    ScreenChanges& operator=(const ScreenChanges&) = delete;

    bool works() const { return m_damage != XCB_NONE; }

    /// True when something was drawn on the screen since the last call.
    bool drawnSince()
    {
        bool drawn = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            drawn |= (event->response_type & 0x7f) == m_firstEvent + XCB_DAMAGE_NOTIFY;
            std::free(event);
        }
        // The next drawing is reported only once this one is taken off.
        if (drawn) {
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
            xcb_flush(m_connection);
        }
        return drawn;
    }

private:
    xcb_connection_t* m_connection;
    xcb_damage_damage_t m_damage = XCB_NONE;
    std::uint8_t m_firstEvent = 0;
};

QImage screenNow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size();
    QImage grid(kGridColumns, kWatchedLines, QImage::Format_RGB32);
    for (int line = 0; line < kWatchedLines; ++line) {
        const int y = (line * 2 + 1) * size.height() / (kWatchedLines * 2);
        const QImage across =
            screen->grabWindow(0, 0, y, size.width(), 1)
                .toImage()
                .scaled(kGridColumns, 1, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32);
        for (int x = 0; x < kGridColumns; ++x)
            grid.setPixel(x, line, across.pixel(x, 0));
    }
    return grid;
}

bool alike(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= kTolerance
           && std::abs(qGreen(a) - qGreen(b)) <= kTolerance
           && std::abs(qBlue(a) - qBlue(b)) <= kTolerance;
}

/// The share of the cells in `cells` (all when empty) where `a` and `b` differ.
double changedShare(const QImage& a, const QImage& b, const std::vector<QPoint>& cells = {})
{
    int changed = 0;
    int counted = 0;
    const auto visit = [&](QPoint cell) {
        ++counted;
        changed += alike(a.pixel(cell), b.pixel(cell)) ? 0 : 1;
    };
    if (cells.empty()) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                visit({x, y});
    } else {
        for (QPoint cell : cells)
            visit(cell);
    }
    return counted ? double(changed) / counted : 0;
}

/// A process's resident memory and the anonymous part of it, in MiB.
struct Memory {
    double residentMiB = 0;
    double anonymousMiB = 0;
};

Memory memoryOf(qint64 pid)
{
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    return {bench::procValue(status.c_str(), "VmRSS:") / 1024,
            bench::procValue(status.c_str(), "RssAnon:") / 1024};
}

/// When the page was painted and the memory then (at the look taken as the first paint), the
/// memory once the page has settled, and the window's size.
struct Start {
    double paintedMs = -1;
    Memory atFirstPaint;
    Memory settled;
    QSize windowSize;
};

/// Starts `program`, watches the screen until its page has settled, then ends it. The page counts
/// as painted from the first look at which most of the settled page's cells already show it.
Start watch(const QString& program, const QStringList& arguments)
{
    ScreenChanges changes;
    if (!changes.works()) {
        std::fprintf(stderr, "the X server reports no drawing on the screen\n");
        return {};
    }
    const QImage before = screenNow();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    std::vector<std::pair<double, QImage>> looks;
    std::vector<Memory> memoryAtLooks;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    double appeared = -1;
    while (clock.elapsed() < 30000 && process.state() != QProcess::NotRunning) {
        if (changes.drawnSince()) {
            QImage look = screenNow();
            const double at = double(clock.nsecsElapsed()) / 1e6;
            if (appeared < 0 && changedShare(before, look) > 0.05)
                appeared = at;
            looks.emplace_back(at, std::move(look));
            memoryAtLooks.push_back(memoryOf(process.processId()));
        }
        if (appeared >= 0 && double(clock.elapsed()) - appeared > kSettleMs)
            break;
        QThread::msleep(kPollIntervalMs);
    }
    Start start;
    start.settled = memoryOf(process.processId());
    process.kill();
    process.waitForFinished();
    if (appeared < 0)
        return start;

    const QImage& settled = looks.back().second;
    std::vector<QPoint> page;
    QRect bounds;
    for (int y = 0; y < settled.height(); ++y)
        for (int x = 0; x < settled.width(); ++x)
            if (!alike(before.pixel(x, y), settled.pixel(x, y))) {
                page.push_back({x, y});
                bounds |= QRect(x, y, 1, 1);
            }
    const QSize screen = QGuiApplication::primaryScreen()->size();
    start.windowSize = QSize(bounds.width() * screen.width() / kGridColumns,
                             bounds.height() * screen.height() / kWatchedLines);
    for (std::size_t i = 0; i < looks.size(); ++i)
        if (1.0 - changedShare(looks[i].second, settled, page) >= 0.6) {
            start.paintedMs = looks[i].first;
            start.atFirstPaint = memoryAtLooks[i];
            break;
        }
    return start;
}

QString builtProgram(const char* name)
{
    return QString::fromStdString((test::buildFolder() / name).string());
}

/// The size of the program's window on this screen, for the empty window: the program opens its
/// window there at its default size, as nothing remembers another.
QSize programWindowSize()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    return lumiaro::placeHostWindow(available, 0, 0).geometry.size();
}

/// One start a repetition, so that each program is judged by the median of its starts.
void measure(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    for (auto _ : state) {
        const Start start = watch(program, arguments);
        if (start.paintedMs < 0) {
            state.SkipWithError("nothing was painted within 30 s");
            return;
        }
        state.SetIterationTime(start.paintedMs / 1000);
        // Settled: read once the screen has been watched for 2.5 s after the window appeared.
        state.counters["resident_MiB"] = start.settled.residentMiB;
        state.counters["anon_MiB"] = start.settled.anonymousMiB;
        state.counters["resident_first_MiB"] = start.atFirstPaint.residentMiB;
        state.counters["anon_first_MiB"] = start.atFirstPaint.anonymousMiB;
        if (start.windowSize.isValid())
            state.counters["width"] = start.windowSize.width(),
            state.counters["height"] = start.windowSize.height();
    }
}

const QString& lumiaroProgram()
{
    static const QString path = builtProgram("bin/Lumiaro");
    return path;
}

const QString& emptyWindowProgram()
{
    static const QString path = builtProgram("benchmarks/startup_empty_window");
    return path;
}

QStringList pageSizeArguments()
{
    const QSize size = programWindowSize();
    return {QString::number(size.width()), QString::number(size.height())};
}

void program(benchmark::State& state)
{
    measure(state, lumiaroProgram(), {});
}

void emptyWindow(benchmark::State& state)
{
    measure(state, emptyWindowProgram(), pageSizeArguments());
}

BENCHMARK(program)
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(emptyWindow)
    ->Iterations(1)
    ->Repetitions(kStarts)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

/// A start of each that is not measured: the program's first start finds the fresh profile's
/// caches empty, which later starts have filled.
void startEachOnce()
{
    watch(lumiaroProgram(), {});
    watch(emptyWindowProgram(), pageSizeArguments());
}

/// Runs the event loop until `done` or 30 s have passed.
template <typename Done>
void waitFor(const Done& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

/// A user whom the program remembers from an earlier sign-in through a messenger's page, who has
/// been through the first-run walk and filled in the profile card, and whose chat room with a
/// character is the one open last: every start opens that chat page.
bool rememberUser(test::LocalServer& server)
{
    lumiaro::ServiceSettings::reload();
    lumiaro::installConfigSessionStore();
    UserSession::instance().init();
    bool signedIn = false;
    bool answered = false;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server.signInCode(), {},
                                         [&](bool ok, int) {
                                             signedIn = ok;
                                             answered = true;
                                         });
    waitFor([&] { return answered; });
    if (!signedIn)
        return false;
    UserConfig::setUserId(UserSession::instance().userId());
    UserConfig::setTutorialCarouselShown();
    UserConfig::setPassportShown();
    UserConfig::setNoviceTutorialShown();
    UserConfig::setPromotionVideoPlayed();
    bool roomOpened = false;
    answered = false;
    BotSelectionHelper::getChatRoomInfoWithAgentId(
        QString::fromLatin1(kCharacter), [&](bool ok, const nexo::qz::common::ChatRoomInfo&) {
            roomOpened = ok;
            answered = true;
        });
    waitFor([&] { return answered; });
    UserDatabaseManager::instance().close();
    return roomOpened;
}

}

int main(int argc, char** argv)
{
    bench::usePrivateFolders();
    QApplication application(argc, argv);
    // The user's folders are found under the program's name.
    QCoreApplication::setApplicationName(QStringLiteral("lumiaro"));
    // The starts of the program and of the empty window come in a shuffled order, so that a change
    // in the machine's load during the run weighs on both alike.
    std::vector<char*> arguments(argv, argv + argc);
    static char interleaved[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaved);
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    test::LocalServer server;
    if (!rememberUser(server)) {
        std::fprintf(stderr, "the local server did not sign the user in or open their room\n");
        return 1;
    }
    startEachOnce();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string median =
        "/iterations:1/repeats:" + std::to_string(kStarts) + "/manual_time_median";
    reporter.printRatio("program" + median, "emptyWindow" + median, kAllowedRatio);
    benchmark::Shutdown();
    return 0;
}
