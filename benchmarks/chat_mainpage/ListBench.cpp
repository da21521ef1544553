// What the chat page's list costs as the conversation grows, with the real view, filter and
// bubbles: one scroll step painted, one streamed frame into the last reply handled and painted,
// and the reading position found again after a page of history is put in front. Each beside its
// cost at 100 rows; at 5,000 rows it should stay within twice that.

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

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace lumiaro;

namespace {

constexpr double kCeilingRatio = 2.0;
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
    }

    QScrollBar* bar() const { return pane->view()->verticalScrollBar(); }
    void paint() const { pane->view()->viewport()->repaint(); }

    QWidget window;
    MessageListModel messages;
    RecentMessageProxyModel filter;
    std::unique_ptr<chatpage::MessageListPane> pane;
};

bench::GrowthTable& results()
{
    static bench::GrowthTable table;
    return table;
}

template <typename Step>
void measure(benchmark::State& state, const char* name, Step step)
{
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    results()[name][int(state.range(0))] = total / double(state.iterations()) * 1e9;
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

void prependRestore(benchmark::State& state)
{
    const int rows = int(state.range(0));
    List list(rows);
    qint64 nextId = 1;
    measure(state, "history page put in front", [&] {
        QList<ChatMessage> older;
        for (int i = 0; i < 20; ++i, ++nextId)
            older.append(textRow(nextId, "更早的消息"));
        list.messages.prependMessages(older);
        QApplication::processEvents();
        QApplication::processEvents();
        list.paint();
    });
}

void printComparison()
{
    std::printf("\nat 5,000 rows beside 100 rows (at most %.0f times):\n", kCeilingRatio);
    bench::printGrowth(results(), kCeilingRatio, 26);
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
