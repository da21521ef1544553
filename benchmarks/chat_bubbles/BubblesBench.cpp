// What the chat list's rows cost as the conversation grows: measuring rows (a first look and the
// cached answer), painting a screenful, and one streamed push into the last reply. Each cost is
// per row, beside its cost at 100 rows; at 5,000 rows it should stay within twice that.

#include "chat/bubbles/BubbleDelegate.h"
#include "chat/model/ChatMessage.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace lumiaro;

namespace {

// The one width at which rows are both measured and painted. The cached benchmark depends on it,
// because it has to ask again for exactly what its warm-up pass asked for.
constexpr int kListWidth = 600;
constexpr int kListHeight = 640;
constexpr double kCeilingRatio = 2.0;

const QString kSentences[] = {
    "今晚一起打副本吗？",
    "好呀！我刚把装备修好了，这次一定能打过最后那个首领。",
    "你先去集合点等我，我马上就到。路上小心那群史莱姆，它们会偷袭。",
    "刚才那一波太精彩了 [笑]，你的走位越来越熟练了！",
    "要不要休息一下？",
};

// Builds a row's message from its number alone, so a given row has the same content at every
// conversation size and the sizes differ in length, not in kind. Row 1 is a bot's text, the second
// sentence twice, with a voice of 1700; row 7 is a picture and row 13 a video.
ChatMessage rowMessage(int row)
{
    ChatMessage message;
    message.elementMsgId = row + 1;
    message.sendTime = 1'700'000'000'000 + row * 1000LL;
    // Dividers are decided first and return at once, so row 70 is a divider although it is also a
    // multiple of 7.
    if (row % 10 == 0) {
        message.sender = ChatMessageSender::TimeDivider;
        message.text.set_text("昨天 21:40");
        return message;
    }
    message.sender = row % 2 ? ChatMessageSender::Bot : ChatMessageSender::User;
    // Pictures are tested before videos, so row 91, a multiple of both 7 and 13, is a picture.
    if (row % 7 == 0) {
        message.msgType = 3;
        message.image.set_image_url(
            QString("https://pictures.invalid/%1.png?w=640&h=480").arg(row).toStdString());
    } else if (row % 13 == 0) {
        message.msgType = 32;
        message.video.set_cover_width(1280);
        message.video.set_cover_height(720);
    } else {
        // One to three copies of a sentence give bubbles of different heights: row 8 is the fourth
        // sentence three times.
        message.text.set_text(kSentences[row % 5].repeated(1 + row % 3).toStdString());
        if (message.sender == ChatMessageSender::Bot)
            message.voice.set_duration(1000 + row % 9 * 700);
        message.hasVoice = message.sender == ChatMessageSender::Bot;
    }
    return message;
}

// Fills one column, with the whole message stored under ChatMessageRole. The benchmarks call it
// before their timed loop, so building the rows is not in the figures.
std::unique_ptr<QStandardItemModel> chatModel(int rows)
{
    auto model = std::make_unique<QStandardItemModel>(rows, 1);
    for (int row = 0; row < rows; ++row)
        model->setData(model->index(row, 0), QVariant::fromValue(rowMessage(row)), ChatMessageRole);
    return model;
}

// The defaults serve sizeHint, where the height is the question and the 1 is a placeholder.
// Painting passes the real top and height.
QStyleOptionViewItem rowOption(int top = 0, int height = 1)
{
    QStyleOptionViewItem option;
    option.rect = QRect(0, top, kListWidth, height);
    return option;
}

/// Per-row nanoseconds of each benchmark by row count, for the closing comparison.
bench::GrowthTable& results()
{
    static bench::GrowthTable table;
    return table;
}

// The library may call a benchmark several times while it looks for a suitable iteration count.
// Each call overwrites the entry for its name and row count, so the last run is the one compared.
void record(benchmark::State& state, const char* name, double nsPerRow)
{
    state.counters["ns_per_row"] = nsPerRow;
    results()[name][int(state.range(0))] = nsPerRow;
}

// Runs the benchmark's whole loop and returns the mean seconds of one call of the work. The loop
// of a state can run once, so call this once per benchmark, with the setup done before it.
double secondsOf(benchmark::State& state, const auto& work)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double seconds = std::chrono::duration<double>(elapsed).count();
        // UseManualTime needs a time for every iteration; the same value feeds the mean.
        state.SetIterationTime(seconds);
        total += seconds;
    }
    return total / double(state.iterations());
}

void sizeHintFirstLook(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto model = chatModel(rows);
    const QStyleOptionViewItem option = rowOption();
    const double seconds = secondsOf(state, [&] {
        // A new delegate for each pass keeps no sizes of its own from the pass before. Its
        // construction and destruction are timed too and spread over the rows, so they weigh more
        // per row at 100 rows than at 5,000.
        BubbleDelegate delegate;
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(delegate.sizeHint(option, model->index(row, 0)));
    });
    // A pass of 0.002 s over 1,000 rows is recorded as 2,000 ns per row.
    record(state, "sizeHint, first look", seconds * 1e9 / rows);
}

void sizeHintCached(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto model = chatModel(rows);
    const QStyleOptionViewItem option = rowOption();
    BubbleDelegate delegate;
    // An untimed pass with the same delegate, model and option, so that the timed passes ask for
    // sizes already worked out.
    for (int row = 0; row < rows; ++row)
        delegate.sizeHint(option, model->index(row, 0));
    const double seconds = secondsOf(state, [&] {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(delegate.sizeHint(option, model->index(row, 0)));
    });
    record(state, "sizeHint, cached", seconds * 1e9 / rows);
}

/// The rows that fill the list's height at its bottom, as a repaint of the viewport draws them.
void paintScreenful(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto model = chatModel(rows);
    BubbleDelegate delegate;
    QImage target(kListWidth, kListHeight, QImage::Format_ARGB32_Premultiplied);
    // Lives outside the work because the division after the loop needs the count of the last pass.
    int painted = 0;
    const double seconds = secondsOf(state, [&] {
        target.fill(Qt::transparent);
        // The painter ends with the work, before the clock is read again, so finishing the drawing
        // is part of the time.
        QPainter painter(&target);
        painted = 0;
        int bottom = kListHeight;
        // Walks up from the last row until the height is used up. With rows 100 high the tops are
        // 540, 440 and so on to 40, then -60: the row crossing the upper edge is still painted,
        // cut off by the image, and ends the loop.
        for (int row = rows - 1; row >= 0 && bottom > 0; --row) {
            const QModelIndex index = model->index(row, 0);
            const int height = delegate.sizeHint(rowOption(), index).height();
            bottom -= height;
            delegate.paint(&painter, rowOption(bottom, height), index);
            ++painted;
        }
    });
    state.counters["rows_painted"] = painted;
    // Divided by the rows painted, not by the rows in the model, since a screenful does not grow
    // with the conversation. The 1 guards against dividing by zero.
    record(state, "paint, a screenful", seconds * 1e9 / std::max(1, painted));
}

/// One push of a streamed reply: the last row gains a few characters, is measured and repainted.
void streamedPush(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const auto model = chatModel(rows);
    // At 100, 1,000 and 5,000 rows the last row (99, 999, 4999) is a bot's text, so the reply
    // replaces a row of its own kind. A size ending on a picture or a divider would leave that
    // row's other fields in the reply.
    ChatMessage reply = rowMessage(rows - 1);
    reply.sender = ChatMessageSender::Bot;
    reply.msgType = 1;
    reply.streaming = true;
    reply.text.set_text("让我想想");
    const QModelIndex last = model->index(rows - 1, 0);
    BubbleDelegate delegate;
    // Every row is measured beforehand, so the pushes do not pay for a first look at the rest of
    // the conversation.
    for (int row = 0; row < rows; ++row)
        delegate.sizeHint(rowOption(), model->index(row, 0));
    QImage target(kListWidth, kListHeight, QImage::Format_ARGB32_Premultiplied);
    int push = 0;
    const double seconds = secondsOf(state, [&] {
        // Keeps the reply bounded however many iterations run: it grows by three characters a
        // push, from 7 to 121 at push 39, and push 40 starts again at 7.
        if (++push % 40 == 0)
            reply.text.set_text("让我想想");
        reply.text.mutable_text()->append("，这样");
        // The copy of the message into the variant and the model's change notice are part of a
        // push and are timed with it.
        model->setData(last, QVariant::fromValue(reply), ChatMessageRole);
        const int height = delegate.sizeHint(rowOption(), last).height();
        QPainter painter(&target);
        delegate.paint(&painter, rowOption(kListHeight - height, height), last);
    });
    // Not divided by the row count: a push touches one row, so the entry is the cost of the whole
    // push.
    record(state, "one streamed push", seconds * 1e9);
}

// UseManualTime makes the library go by the seconds that secondsOf hands over, both in its report
// and in choosing the iteration count.
BENCHMARK(sizeHintFirstLook)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(sizeHintCached)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(paintScreenful)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(streamedPush)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void printComparison()
{
    std::printf("\nper row at 5,000 rows beside 100 rows (at most %.0f times):\n", kCeilingRatio);
    bench::printGrowth(results(), kCeilingRatio, 22);
}

}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. Without a
    // DISPLAY, this replaces any QT_QPA_PLATFORM already set.
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printComparison();
    return 0;
}
