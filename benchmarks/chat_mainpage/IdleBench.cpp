// The chat page left alone: a real page over a few hundred messages from the local server, shown
// and settled, and then nothing happens. What the process spends of one core meanwhile, and what
// still wakes it up.

#include "PageBench.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"

#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonObject>
#include <QMap>
#include <QMetaEnum>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace lumiaro;
using namespace std::chrono_literals;

namespace {

constexpr int kSettleMs = 3000;
constexpr int kIdleMs = 10'000;
constexpr int kCensusMs = 5000;
// In percent of one core; the share must stay below it.
constexpr double kMaxShare = 1.0;
constexpr int kShownSources = 8;

/// Counts what the event loop delivers, by kind of event and by receiver.
class EventCensus : public QObject {
public:
    // A filter on the application object sees events for all objects of the GUI thread before
    // their receivers do. QApplication must therefore exist first, and counting lasts as long as
    // this object.
    EventCensus() { qApp->installEventFilter(this); }
    ~EventCensus() override { qApp->removeEventFilter(this); }

    // Counts under a key made of the event's kind, the receiver's class, its object name if set
    // and its parent's class, such as "Timer QTextEdit 'input' in QWidget". Receivers alike in all
    // of these share one count. Returning false lets the event go on, so the page behaves as it
    // would unwatched.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        QString name = QString::fromLatin1(receiver->metaObject()->className());
        if (!receiver->objectName().isEmpty())
            name += " '" + receiver->objectName() + "'";
        if (QObject* parent = receiver->parent())
            name += QString(" in %1").arg(parent->metaObject()->className());
        // The key is null for a type the enum does not name, such as a custom event; those are
        // counted as "event".
        const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        ++m_counts[QString("%1 %2").arg(kind ? kind : "event", name)];
        return false;
    }

    /// The busiest sources, most frequent first.
    std::vector<std::pair<int, QString>> busiest() const
    {
        std::vector<std::pair<int, QString>> sources;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            sources.emplace_back(it.value(), it.key());
        // Sorting through reverse iterators puts the largest pair first; equal counts fall back on
        // the name.
        std::sort(sources.rbegin(), sources.rend());
        return sources;
    }

private:
    QMap<QString, int> m_counts;
};

/// Brings in older pages until the list holds `rows` rows or the history ends.
bool loadHistory(ChatRoomViewModel* room, int rows)
{
    const auto idle = [room] { return room->historyState() != ChatHistoryPager::State::Loading; };
    // Running out of history also ends the loop and counts as success, so the list may hold fewer
    // rows than asked for. That is why the caller reports the model's own row count.
    while (room->messageModel()->rowCount() < rows
           && room->historyState() != ChatHistoryPager::State::NoMoreHistory) {
        room->fetchRemoteMessage();
        // The limit is for each page, not for the whole history. The next page is requested after
        // this one has stopped loading.
        if (!test::waitUntil(idle, 20s))
            return false;
    }
    return true;
}

void idlePage(benchmark::State& state)
{
    const int messages = int(state.range(0));
    const bool caret = state.range(1) != 0;
    test::LocalServer& server = pagebench::signedInServer();
    // One conversation for every run: each run opens the same room anew.
    static const bool seeded = [&] {
        server.control(
            "seed_history",
            {{"user", test::kDemoUser}, {"agent_id", pagebench::kAgentId}, {"count", messages}});
        return true;
    }();
    (void)seeded;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    for (auto _ : state) {
        // Declared before the window, so that the window and the page in it are destroyed first,
        // while the room they point to still exists.
        ChatRoomViewModel chatRoom(&pagebench::mainConnection(), play, callVolume, globalVolume,
                                   nullptr);
        QWidget window;
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo info;
        info.set_agent_id(pagebench::kAgentId);
        // Owned by the window, like the layout, and deleted with it at the end of the iteration.
        auto* page = new ChatMainPage(info, &chatRoom, &window);
        layout->addWidget(page);
        window.show();
        ChatRoomViewModel* room = page->viewModel();
        NyoWebSocketClient* socket = pagebench::mainConnection().client();
        // Waits for everything the measurement rests on: a window really on screen, a connection,
        // an opened room and its first rows. Loading must also have ended, so that loadHistory
        // does not ask for a page while another is on its way.
        const bool opened = test::waitUntil(
            [&] {
                return window.windowHandle() && window.windowHandle()->isExposed()
                       && socket->isConnected() && !room->roomInfo().chat_room_id().empty()
                       && room->messageModel()->rowCount() > 0
                       && room->historyState() != ChatHistoryPager::State::Loading;
            },
            30s);
        if (!opened || !loadHistory(room, messages)) {
            state.SkipWithError("the page did not open its room with its history");
            return;
        }
        page->scrollToBottom();
        // The user may leave the page with the caret in the input, or without.
        bool focused = false;
        if (caret) {
            window.activateWindow();
            QTextEdit* edit = page->chatInput()->frame()->textEdit();
            edit->setFocus();
            // Focus depends on the window system making the window active, which may come late or
            // not at all. A failure does not stop the run; the verdict line says so instead.
            focused = test::waitUntil([&] { return edit->hasFocus(); }, 5s);
        }
        // Lets the work of opening, scrolling and focusing die down, so that it is not counted as
        // idle cost.
        pagebench::runIdleFor(kSettleMs);

        QElapsedTimer wall;
        wall.start();
        const double cpuBefore = pagebench::cpuSeconds();
        pagebench::runIdleFor(kIdleMs);
        const double cpu = pagebench::cpuSeconds() - cpuBefore;
        // The time that really passed, not kIdleMs, because the wait may overrun and the share
        // must be taken over the same span as the CPU time.
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        // 0.08 s of CPU time over 10 s is 0.80 %, which passes; 0.1 s is 1.00 %, which does not,
        // as the share must be below the limit.
        const double share = 100.0 * cpu / seconds;
        state.counters["rows"] = room->messageModel()->rowCount();
        state.counters["cpu_share_pct"] = share;

        // Kept as a line for main to print after all benchmarks, clear of the library's own table.
        pagebench::addVerdict("idle chat page, %d rows, %s: %.2f %% of one core over %.0f s "
                              "(under %.0f %%): %s",
                              room->messageModel()->rowCount(),
                              !caret    ? "nothing focused"
                              : focused ? "caret in the input"
                                        : "caret asked for but the input got no focus",
                              share, seconds, kMaxShare, share < kMaxShare ? "ok" : "TOO BUSY");
        // What still wakes the idle page, measured apart so as not to weigh on the share.
        EventCensus census;
        pagebench::runIdleFor(kCensusMs);
        const auto sources = census.busiest();
        pagebench::addVerdict("  events delivered while idle, per second (over %d s):",
                              kCensusMs / 1000);
        // Counts become rates: 300 events in 5,000 ms print as 60.0. The 1000.0 keeps the division
        // from being a whole-number one, so 3 events show as 0.6 and not 0.
        for (std::size_t i = 0; i < sources.size() && i < kShownSources; ++i)
            pagebench::addVerdict("    %7.1f  %s", sources[i].first * 1000.0 / kCensusMs,
                                  qPrintable(sources[i].second));
    }
}

}

// One iteration, because each opens a page and then waits through the settling, idle and census
// times, about 18 s. The second argument chooses whether the input is given the caret.
BENCHMARK(idlePage)
    ->Args({300, 0})
    ->Args({300, 1})
    ->ArgNames({"messages", "caret"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
