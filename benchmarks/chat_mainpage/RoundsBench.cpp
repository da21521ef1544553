// A long conversation in the room's view model against the local server, with the character
// answering as fast as it can: whether the process's memory grows over a thousand rounds by more
// than the messages that the rounds add.

#include "PageBench.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"

#include "BenchSupport.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <malloc.h>

using namespace lumiaro;
using namespace std::chrono_literals;

namespace {

constexpr int kFirstSample = 100;
constexpr int kRoundTimeoutMs = 20'000;
/// Growth per round beyond the messages that still counts as flat: allocator slack, not a leak.
constexpr double kFlatBytesPerRound = 1024;

/// Bytes the allocator hands out now, from its arenas and in mappings of their own.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

struct Sample {
    double rssBytes = 0;
    double anonBytes = 0; ///< The resident memory that is no file's pages, such as libraries'.
    double heapBytes = 0;
    int rows = 0;
    int sent = 0;
};

/// Memory once the allocator has given back the pages it holds free, so that only what lives
/// counts.
Sample sample(const ChatRoomViewModel& room)
{
    malloc_trim(0);
    return {bench::procValue("/proc/self/status", "VmRSS:") * 1024,
            bench::procValue("/proc/self/status", "RssAnon:") * 1024, heapInUse(),
            room.messageModel()->rowCount(), int(room.sentMessagesByReqId().size())};
}

/// What the rows from `first` on take when a fresh list holds them, together with the copies
/// of what was sent that the room keeps: the messages' own bytes.
double messageBytes(const ChatRoomViewModel& room, int first)
{
    const MessageListModel& rows = *room.messageModel();
    QList<ChatMessage> copies;
    for (int row = first; row < rows.rowCount(); ++row)
        copies.append(rows.messageAt(row));
    QHash<QString, QList<ChatMessage>> sent = room.sentMessagesByReqId();
    malloc_trim(0);
    const double before = heapInUse();
    {
        MessageListModel list;
        for (const ChatMessage& message : copies) {
            ChatMessage copy = message;
            copy.elementMsgId = message.elementMsgId ? message.elementMsgId + (qint64(1) << 40) : 0;
            // Texts are shared between copies; each row holds its own.
            for (QString* text : {&copy.senderId, &copy.chatRoomId, &copy.reqId})
                text->detach();
            copy.voiceAudio.detach();
            list.upsertMessage(copy);
        }
        QHash<QString, QList<ChatMessage>> kept;
        for (auto it = sent.cbegin(); it != sent.cend(); ++it)
            kept.insert(it.key() + QStringLiteral("-copy"),
                        QList<ChatMessage>(it->cbegin(), it->cend()));
        return heapInUse() - before;
    }
}

/// Sends one short line and waits for the character's whole answer.
bool oneRound(ChatRoomViewModel& room)
{
    QEventLoop loop;
    bool finished = false;
    const auto connection =
        QObject::connect(&room, &ChatRoomViewModel::replyRoundFinished, &loop, [&] {
            finished = true;
            loop.quit();
        });
    QTimer::singleShot(kRoundTimeoutMs, &loop, &QEventLoop::quit);
    room.sendMessage({buildOutgoingChatMessage(QStringLiteral("嗨"), 1, 1, 0)});
    if (!finished)
        loop.exec();
    QObject::disconnect(connection);
    return finished;
}

void conversationMemory(benchmark::State& state)
{
    const int rounds = int(state.range(0));
    test::LocalServer& server = pagebench::signedInServer();
    server.control("chat_reply_pace",
                   {{"chars_per_step", 1000}, {"step_ms", 0}, {"first_delay_ms", 0}});
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    for (auto _ : state) {
        ChatRoomViewModel room(&pagebench::mainConnection(), play, callVolume, globalVolume,
                               nullptr);
        nexo::qz::common::ChatRoomInfo info;
        info.set_agent_id(pagebench::kAgentId);
        room.startChat(info);
        const bool opened = test::waitUntil(
            [&] {
                return pagebench::mainConnection().client()->isConnected()
                       && !room.roomInfo().chat_room_id().empty()
                       && room.historyState() != ChatHistoryPager::State::Loading;
            },
            30s);
        if (!opened) {
            state.SkipWithError("the room did not open");
            return;
        }
        pagebench::runIdleFor(500);
        Sample early, late;
        for (int round = 1; round <= rounds; ++round) {
            if (!oneRound(room)) {
                state.SkipWithError("a reply did not finish");
                return;
            }
            if (round == kFirstSample)
                early = sample(room);
        }
        late = sample(room);
        const int span = rounds - kFirstSample;
        const double messagesPerRound = messageBytes(room, early.rows) / span;
        const double rssPerRound = (late.rssBytes - early.rssBytes) / span;
        const double heapPerRound = (late.heapBytes - early.heapBytes) / span;
        const double anonPerRound = (late.anonBytes - early.anonBytes) / span;
        const double beyond = anonPerRound - messagesPerRound;
        const double heapBeyond = heapPerRound - messagesPerRound;
        state.counters["rss_after_100_kib"] = early.rssBytes / 1024;
        state.counters["rss_after_last_kib"] = late.rssBytes / 1024;
        state.counters["messages_b_per_round"] = messagesPerRound;
        state.counters["anon_beyond_b_per_round"] = beyond;
        state.counters["heap_beyond_b_per_round"] = heapBeyond;
        pagebench::addVerdict(
            "memory over %d rounds: RSS %.0f KiB after round %d, %.0f KiB after round %d "
            "(%d rows, then %d; %d sent rounds kept, then %d)",
            rounds, early.rssBytes / 1024, kFirstSample, late.rssBytes / 1024, rounds, early.rows,
            late.rows, early.sent, late.sent);
        pagebench::addVerdict("  per round: RSS %+.0f B (of it anonymous %+.0f B), heap in use "
                              "%+.0f B, the messages' own %.0f B",
                              rssPerRound, anonPerRound, heapPerRound, messagesPerRound);
        pagebench::addVerdict("  beyond the messages: anonymous RSS %+.0f B, heap %+.0f B per "
                              "round (at "
                              "most %.0f): %s",
                              beyond, heapBeyond, kFlatBytesPerRound,
                              std::max(beyond, heapBeyond) <= kFlatBytesPerRound ? "flat"
                                                                                 : "GROWING");
    }
}

}

BENCHMARK(conversationMemory)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
