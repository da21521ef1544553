// A reply streaming into a long conversation: each frame's way through the view model into the
// message list and its filter, and one new row, at 100, 1,000 and 5,000 rows. Each is set beside
// the same work with the filter looking at every row again on every change, as a filter that
// does not follow changes row by row has to. The new row is taken out again after each round,
// and that removal is timed apart.
//
// That removal costs the same at every size, and its median at 5,000 rows is held to its median
// at 100 like the other steps. The message list takes its last row out in constant time (its rows
// move as pointers and its index knows them by places that never change), and so does the filter:
// its visible rows are a flat list of source rows, whose end is dropped without a walk. A row
// taken from inside the list costs in both what it moves: the rows on its shorter side, a pointer
// or a number each.

#include "BenchSupport.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/RecentMessageProxyModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace common = nexo::qz::common;
using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using Clock = std::chrono::steady_clock;

constexpr qint64 kStreamedElement = 1'000'000;
/// Following the rows costs at most what looking at every row again does, at each size.
constexpr double kAllowedRatio = 1.0;
/// And its median at 5,000 rows stays within this many times its median at 100.
constexpr double kCeilingRatio = 1.5;
constexpr const char* kSizes[] = {"100", "1000", "5000"};

/// The median of each step that follows the rows, in nanoseconds, by row count.
bench::GrowthTable& growth()
{
    static bench::GrowthTable table;
    return table;
}
constexpr qint64 kInsertedElement = 2'000'000;

enum class Filter { FollowsRows, RescansAll };

/// A room with `rows` messages in turns, a divider every ten, and a filter over its list.
struct Room {
    Room(int rows, Filter filter)
    {
        common::ChatRoomInfo info;
        info.set_chat_room_id("room-bench");
        info.set_agent_id("A1");
        viewModel.applyRoomInfoAndConnect(info);
        QList<ChatMessage> messages;
        for (int row = 0; row < rows; ++row) {
            if (row % 10 == 0) {
                messages.append(lumiaro::buildTimeDividerMessage("10:00", row + 1));
                continue;
            }
            ChatMessage message;
            message.sender = row % 2 ? ChatMessageSender::User : ChatMessageSender::Bot;
            message.elementMsgId = row + 1;
            message.text.set_text("这是一条历史消息，内容长短和平常聊天差不多。");
            messages.append(message);
        }
        viewModel.messageModel()->resetMessages(messages);
        proxy.setSourceModel(viewModel.messageModel());
        if (filter == Filter::RescansAll) {
            auto* model = viewModel.messageModel();
            const auto rescan = [this] { proxy.onSourceChanged(); };
            QObject::connect(model, &QAbstractItemModel::dataChanged, &proxy, rescan);
            QObject::connect(model, &QAbstractItemModel::rowsInserted, &proxy, rescan);
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, &proxy, rescan);
        }
        QCoreApplication::sendPostedEvents();
    }

    lumiaro::buddy::BuddyPlayStatus play;

    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel viewModel{nullptr, play, callVolume, globalVolume, nullptr};
    lumiaro::RecentMessageProxyModel proxy;
};

nexo::qz::e_chat_server::SendMessageRsp frame(const std::string& text, const QString& reqId)
{
    nexo::qz::e_chat_server::SendMessageRsp rsp;
    rsp.set_msg_event(common::MSG_EVENT_TXT_GENERATING);
    rsp.set_req_id(reqId.toStdString());
    auto& info = *rsp.mutable_msg_info();
    info.set_chat_room_id("room-bench");
    info.set_sender_id("A1");
    info.set_msg_time(1);
    auto* element = info.mutable_msg_detail()->add_msg_elements();
    element->set_msg_type(common::MSG_TYPE_TEXT);
    element->set_element_msg_id(kStreamedElement);
    element->mutable_text()->set_text(text);
    return rsp;
}

/// Times each iteration by hand, so that the 99th percentile can be reported beside the mean.
class Samples {
public:
    void add(Clock::duration taken)
    {
        m_us.push_back(std::chrono::duration<double, std::micro>(taken).count());
    }

    /// The percentiles as counters whose names begin with `prefix`; the median goes into the
    /// growth table too under `step`, when one is given.
    void report(benchmark::State& state, const std::string& prefix = {}, const char* step = nullptr)
    {
        std::sort(m_us.begin(), m_us.end());
        const auto at = [&](double share) {
            return m_us.empty() ? 0.0 : m_us[std::size_t(share * double(m_us.size() - 1))];
        };
        if (step)
            growth()[step][int(state.range(0))] = at(0.5) * 1000;
        state.counters[prefix + "p50_us"] = at(0.5);
        state.counters[prefix + "p99_us"] = at(0.99);
        state.counters["rows"] = double(state.range(0));
    }

private:
    std::vector<double> m_us;
};

void streamedFrame(benchmark::State& state, Filter filter)
{
    Room room(int(state.range(0)), filter);
    std::string text = "好";
    room.viewModel.handleSendMessageRsp(frame(text, room.viewModel.reqId()), 1);
    QCoreApplication::sendPostedEvents();
    Samples samples;
    for (auto _ : state) {
        text += "好";
        const auto rsp = frame(text, room.viewModel.reqId());
        const auto start = Clock::now();
        room.viewModel.handleSendMessageRsp(rsp, 1);
        QCoreApplication::sendPostedEvents();
        const auto taken = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(taken).count());
        samples.add(taken);
        if (text.size() > 3000)
            text = "好";
    }
    benchmark::DoNotOptimize(room.proxy.rowCount());
    samples.report(state, {}, filter == Filter::FollowsRows ? "streamed frame" : nullptr);
}

void insertedRow(benchmark::State& state, Filter filter)
{
    Room room(int(state.range(0)), filter);
    auto* model = room.viewModel.messageModel();
    ChatMessage reply;
    reply.sender = ChatMessageSender::Bot;
    reply.elementMsgId = kInsertedElement;
    reply.text.set_text("新的一条回复");
    Samples samples;
    Samples removals;
    for (auto _ : state) {
        const auto start = Clock::now();
        model->upsertMessage(reply);
        QCoreApplication::sendPostedEvents();
        const auto taken = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(taken).count());
        samples.add(taken);
        const auto removing = Clock::now();
        model->removeRowAt(model->rowCount() - 1);
        QCoreApplication::sendPostedEvents();
        removals.add(Clock::now() - removing);
    }
    benchmark::DoNotOptimize(room.proxy.rowCount());
    samples.report(state, {}, filter == Filter::FollowsRows ? "new row" : nullptr);
    removals.report(state, "remove_", filter == Filter::FollowsRows ? "removed row" : nullptr);
}

void streamedFrameFollowingRows(benchmark::State& state)
{
    streamedFrame(state, Filter::FollowsRows);
}
void streamedFrameRescanningAll(benchmark::State& state)
{
    streamedFrame(state, Filter::RescansAll);
}
void insertFollowingRows(benchmark::State& state)
{
    insertedRow(state, Filter::FollowsRows);
}
void insertRescanningAll(benchmark::State& state)
{
    insertedRow(state, Filter::RescansAll);
}

} // namespace

BENCHMARK(streamedFrameFollowingRows)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(streamedFrameRescanningAll)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(insertFollowingRows)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(insertRescanningAll)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // The chat logs every round; the log goes to a folder of this run's own.
    bench::usePrivateFolders();
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nagainst a filter that looks at every row again on every change:\n");
    for (const std::string step : {"streamedFrame", "insert"}) {
        for (const char* rows : kSizes) {
            const std::string run = std::string("/") + rows + "/manual_time";
            reporter.printRatio(step + "FollowingRows" + run, step + "RescanningAll" + run,
                                kAllowedRatio);
        }
    }
    std::printf("\nmedian at 100 rows and at 5,000 (within %.1f times):\n", kCeilingRatio);
    bench::printGrowth(growth(), kCeilingRatio, 16);
    benchmark::Shutdown();
    return 0;
}
