// What the chat page's list costs as the conversation grows, with the real view, filter and
// bubbles: one scroll step painted, one streamed frame into the last reply handled and painted,
// one new message put at the end, and the reading position found again after a page of history
// is put in front. Each by its median and its 99th percentile: a step must fit in a 16 ms frame
// at the 99th at each size, judged size by size, and its median at 5,000 rows stay within 1.5
// times its median at 100. The GUI thread's CPU time is printed beside the clock's, so that a
// frame that waited on a busy machine is told from one that worked.

#include "PageBench.h"

#include "BenchSupport.h"
#include "chat/bubbles/BubbleDelegate.h"
#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/MessageListPane.h"
#include "chat/mainpage/MessageScrollAnchor.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/RecentMessageProxyModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QWindow>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace lumiaro;

namespace {

constexpr double kCeilingRatio = 1.5;
constexpr double kFrameBudgetMs = 16.0;
constexpr int kSizes[] = {100, 1000, 5000};
constexpr int kScrollStep = 60;
constexpr int kExposeWaitMs = 5000;

ChatMessage textRow(qint64 id, const QString& text)
{
    ChatMessage message;
    message.elementMsgId = id;
    message.sender = id % 2 ? ChatMessageSender::Bot : ChatMessageSender::User;
    message.text.set_text(text.toStdString());
    return message;
}

/// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

/// The page's list at the design size over `rows` messages, scrolled to the end.
struct List {
    explicit List(int rows)
    {
        window.resize(1920, 1080);
        QList<ChatMessage> all;
        for (int row = 0; row < rows; ++row)
            all.append(textRow(100'000 + row, QString("第 %1 条：今晚一起打副本吗？").arg(row)));
        messages.resetMessages(all);
        filter.setSourceModel(&messages);
        pane = std::make_unique<chatpage::MessageListPane>(&window, &messages, &window);
        pane->setDisplayModel(&filter);
        pane->view()->setItemDelegate(new BubbleDelegate(&window));
        pane->setGeometry({1240, 135, 600, 640}, 1.0);
        window.show();
        // Painting is measured only once the window is really on the screen.
        QElapsedTimer waited;
        waited.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed())
               && waited.elapsed() < kExposeWaitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        pane->anchor()->scrollToBottom();
        QApplication::processEvents();
        painted = std::make_unique<PaintCounter>(pane->view()->viewport());
    }

    QScrollBar* bar() const { return pane->view()->verticalScrollBar(); }
    void paint() const { pane->view()->viewport()->repaint(); }
    /// Paints the frame of a step that turned the event loop, unless that turn painted it already:
    /// the program paints a change once.
    void paintOnce(int paintsBefore) const
    {
        if (painted->paints == paintsBefore)
            paint();
    }

    QWidget window;
    MessageListModel messages;
    RecentMessageProxyModel filter;
    std::unique_ptr<chatpage::MessageListPane> pane;
    std::unique_ptr<PaintCounter> painted;
};

/// Milliseconds of each step, one sample a run, by the row count it ran at.
using Samples = std::map<std::string, std::map<int, std::vector<double>>>;

Samples& results()
{
    static Samples samples;
    return samples;
}

/// The same steps' CPU time of the GUI thread: a frame far above its CPU time waited or was
/// pushed aside by other programs rather than worked.
Samples& cpuResults()
{
    static Samples samples;
    return samples;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(rank, values.size() - 1)];
}

template <typename Step>
void measure(benchmark::State& state, const char* name, Step step)
{
    std::vector<double>& samples = results()[name][int(state.range(0))];
    std::vector<double>& cpu = cpuResults()[name][int(state.range(0))];
    samples.clear();
    cpu.clear();
    for (auto _ : state) {
        QElapsedTimer timer;
        const double cpuBefore = threadCpuMs();
        timer.start();
        step();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        cpu.push_back(threadCpuMs() - cpuBefore);
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e3);
    }
    state.counters["p50_ms"] = percentile(samples, 0.5);
    state.counters["p99_ms"] = percentile(samples, 0.99);
}

void scrollStep(benchmark::State& state)
{
    List list(int(state.range(0)));
    int direction = -1;
    measure(state, "scroll step", [&] {
        QScrollBar* bar = list.bar();
        if (bar->value() - kScrollStep < bar->minimum()
            || bar->value() + kScrollStep > bar->maximum())
            direction = -direction;
        bar->setValue(bar->value() + direction * kScrollStep);
        list.paint();
    });
}

void streamedFrame(benchmark::State& state)
{
    List list(int(state.range(0)));
    const qint64 replyId = 1;
    list.messages.upsertMessage(textRow(replyId, "好"));
    QApplication::processEvents();
    QString text = "好";
    measure(state, "streamed frame", [&] {
        text += "呀";
        if (text.size() > 200)
            text = "好";
        list.messages.upsertMessage(textRow(replyId, text));
        list.pane->anchor()->scrollToBottom();
        list.paint();
    });
}

void newMessage(benchmark::State& state)
{
    List list(int(state.range(0)));
    qint64 nextId = 1'000'000;
    measure(state, "new message at the end", [&] {
        const int paints = list.painted->paints;
        list.messages.upsertMessage(textRow(nextId++, "刚刚发来的新消息"));
        QApplication::processEvents();
        QApplication::processEvents();
        list.paintOnce(paints);
    });
}

void prependRestore(benchmark::State& state)
{
    const int rows = int(state.range(0));
    List list(rows);
    qint64 nextId = 1;
    measure(state, "history page put in front", [&] {
        QList<ChatMessage> older;
        for (int i = 0; i < 20; ++i, ++nextId)
            older.append(textRow(nextId, "更早的消息"));
        const int paints = list.painted->paints;
        list.messages.prependMessages(older);
        QApplication::processEvents();
        QApplication::processEvents();
        list.paintOnce(paints);
    });
}

void printComparison()
{
    std::printf("\nmilliseconds, median / 99th percentile, at each size, each size judged on its "
                "own (99th under %.0f ms), then the median at 5,000 rows against 100 (within "
                "%.1f times):\n",
                kFrameBudgetMs, kCeilingRatio);
    for (const auto& [name, bySize] : results()) {
        std::printf("  %-26s", name.c_str());
        for (const int rows : kSizes) {
            const auto found = bySize.find(rows);
            if (found == bySize.end() || found->second.empty()) {
                std::printf("  %5d: not run          ", rows);
                continue;
            }
            const double p99 = percentile(found->second, 0.99);
            std::printf("  %5d: %5.2f / %5.2f %-8s", rows, percentile(found->second, 0.5), p99,
                        p99 < kFrameBudgetMs ? "ok" : "TOO SLOW");
        }
        const auto median = [&](int rows) {
            const auto found = bySize.find(rows);
            return found == bySize.end() ? 0.0 : percentile(found->second, 0.5);
        };
        const double ratio = median(100) > 0 ? median(5000) / median(100) : 0;
        std::printf("  growth x%.2f %s\n", ratio,
                    ratio > 0 && ratio <= kCeilingRatio ? "ok" : "TOO STEEP");
    }
    std::printf("\nthe GUI thread's CPU time in the same steps, median / 99th percentile, "
                "milliseconds:\n");
    for (const auto& [name, bySize] : cpuResults()) {
        std::printf("  %-26s", name.c_str());
        for (const int rows : kSizes) {
            const auto found = bySize.find(rows);
            if (found == bySize.end() || found->second.empty())
                std::printf("  %5d: not run       ", rows);
            else
                std::printf("  %5d: %5.2f / %5.2f   ", rows, percentile(found->second, 0.5),
                            percentile(found->second, 0.99));
        }
        std::printf("\n");
    }
}
}

BENCHMARK(scrollStep)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(streamedFrame)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(newMessage)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(prependRestore)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The idle page and the long conversation sign in on the local server, which writes into the
    // configuration folder.
    bench::usePrivateFolders();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    pagebench::stopServer();
    printComparison();
    if (!pagebench::verdicts().empty())
        std::printf("\n");
    for (const std::string& line : pagebench::verdicts())
        std::printf("%s\n", line.c_str());
    return 0;
}
