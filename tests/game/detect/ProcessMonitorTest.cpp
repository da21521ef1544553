#include "support/LogCapture.h"
#include "support/game/FakeGame.h"

#include "game/detect/ProcessMonitor.h"
#include "game/detect/StartProcessList.h"
#include "game/launch/GameLauncherTool.h"
#include "platform/Processes.h"

#include "support/server/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace {

using lumiaro::game::ProcessMonitor;
using namespace std::chrono_literals;

/// Long enough for every path that can see a change to have seen it.
constexpr auto kSettle = 1500ms;
constexpr int kQuickPollMs = 300;
/// Slow enough for the window events to come first.
constexpr int kSlowPollMs = 20000;

/// Test cases run side by side, each with a game of its own.
QString imageName()
{
    return QStringLiteral("cs2-%1.exe").arg(::getpid());
}

/// A second name that no other case's process can carry.
QString otherName()
{
    return QStringLiteral("other-%1.exe").arg(::getpid());
}

test::FakeGame::Options game(bool window = true)
{
    test::FakeGame::Options options;
    options.windowsPath = "C:\\Program Files\\CS2\\game\\bin\\win64\\" + imageName().toStdString();
    options.window = window;
    return options;
}

/// Holds the start's reading of the processes for one case.
class StartReading {
public:
    explicit StartReading(std::chrono::milliseconds servedFor)
    {
        lumiaro::game::startprocesses::readAhead(servedFor);
    }
    StartReading(const StartReading&) = delete;
    StartReading& operator=(const StartReading&) = delete;
    ~StartReading() { lumiaro::game::startprocesses::letGo(); }
};

class Monitor : public testing::Test {
protected:
    QStringList names(const QSignalSpy& spy) const
    {
        QStringList found;
        for (const auto& arguments : spy)
            found.append(arguments.at(0).toString());
        return found;
    }

    ProcessMonitor monitor;
    QSignalSpy started{&monitor, &ProcessMonitor::processStarted};
    QSignalSpy stopped{&monitor, &ProcessMonitor::processStopped};
};

}

TEST(ProcessNames, MatchWithOrWithoutExeIgnoringCase)
{
    const struct {
        const char* image;
        QStringList names;
        bool matches;
    } cases[] = {
        {"cs2.exe", {"cs2.exe"}, true}, {"CS2.EXE", {"cs2"}, true},
        {"cs2", {"CS2.exe"}, true},     {"cs2.exe.exe", {"cs2.exe"}, false},
        {"cs2x.exe", {"cs2"}, false},   {"game.exe", {"other.exe", "Game"}, true},
    };
    for (const auto& [image, names, matches] : cases)
        EXPECT_EQ(ProcessMonitor::matchesProcessName(image, names), matches) << image;
    EXPECT_EQ(ProcessMonitor::withExeSuffix("a"), "a.exe");
    EXPECT_EQ(ProcessMonitor::withExeSuffix("a.EXE"), "a.EXE");
}

TEST(ProcessNames, AWindowsGameIsFoundByTheNameItWasStartedAs)
{
    const QString image = imageName();
    const QString upper = image.chopped(4).toUpper();
    test::FakeGame running(game(false));
    const auto found = ProcessMonitor::findRunningProcesses({"notepad.exe", upper, image});
    EXPECT_EQ(found, (QSet<QString>{upper}));
    running.end();
    EXPECT_TRUE(ProcessMonitor::findRunningProcesses({image}).isEmpty());
}

TEST(StartProcesses, LooksAnswerFromTheStartsReadingUntilItIsLetGo)
{
    const QString image = imageName();
    test::FakeGame running(game(false));
    StartReading reading(1h);
    EXPECT_EQ(ProcessMonitor::findRunningProcesses({image}), (QSet<QString>{image}));
    running.end();
    EXPECT_EQ(ProcessMonitor::findRunningProcesses({image}), (QSet<QString>{image}))
        << "a look before the first window read the processes again";
    lumiaro::game::startprocesses::letGo();
    EXPECT_TRUE(ProcessMonitor::findRunningProcesses({image}).isEmpty());
}

TEST(StartProcesses, AReadingPastItsTimeServesNoLook)
{
    const QString image = imageName();
    test::FakeGame running(game(false));
    StartReading reading(0ms);
    running.end();
    EXPECT_TRUE(ProcessMonitor::findRunningProcesses({image}).isEmpty());
}

TEST_F(Monitor, ThePollReadsTheProcessesWhileTheStartsReadingServes)
{
    StartReading reading(1h);
    ASSERT_TRUE(ProcessMonitor::findRunningProcesses({imageName()}).isEmpty());
    monitor.startMonitoring({imageName()}, kQuickPollMs);
    test::FakeGame running(game(false));
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    EXPECT_EQ(names(started), (QStringList{imageName()}));
}

TEST_F(Monitor, ALookAfterTheMonitorToldAStartOrAnEndReadsTheSystem)
{
    StartReading reading(1h);
    ASSERT_TRUE(ProcessMonitor::findRunningProcesses({imageName()}).isEmpty());
    monitor.startMonitoring({imageName()}, kQuickPollMs);
    auto running = std::make_unique<test::FakeGame>(game(false));
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    EXPECT_EQ(ProcessMonitor::findRunningProcesses({imageName()}), (QSet<QString>{imageName()}))
        << "a look after the told start answered from the start's reading";

    lumiaro::game::startprocesses::readAhead(1h);
    ASSERT_EQ(ProcessMonitor::findRunningProcesses({imageName()}), (QSet<QString>{imageName()}));
    running.reset();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }));
    EXPECT_TRUE(ProcessMonitor::findRunningProcesses({imageName()}).isEmpty())
        << "a look after the told end answered from the start's reading";
}

TEST_F(Monitor, AGameStartedLaterIsToldOnceByItsWindowAndEndsOnceByItsExit)
{
    testing_support::LogCapture log;
    monitor.startMonitoring({imageName().chopped(4)}, kSlowPollMs);
    test::runEventsFor(kSettle);
    auto running = std::make_unique<test::FakeGame>(game());
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    EXPECT_EQ(names(started), (QStringList{imageName()}));
    EXPECT_EQ(log.count("事件驱动检测到进程启动: " + imageName().toStdString()), 1);

    running->command("fullscreen");
    running->command("windowed");
    test::runEventsFor(kSettle);
    EXPECT_EQ(started.count(), 1);

    running.reset();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }));
    EXPECT_EQ(log.count("检测到进程退出: " + imageName().toStdString()), 1);
    // A poll after the end stays silent too.
    monitor.updateMonitoredProcesses({imageName()});
    test::runEventsFor(kSettle);
    EXPECT_EQ(names(stopped), (QStringList{imageName()}));
    EXPECT_EQ(started.count(), 1);
}

TEST_F(Monitor, AGameAlreadyRunningIsToldByThePollUnderItsMonitoredName)
{
    const QString monitored = imageName().toUpper();
    test::FakeGame running(game(false));
    monitor.startMonitoring({monitored}, kQuickPollMs);
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    EXPECT_EQ(names(started), (QStringList{monitored}));
    running.end();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }));
    test::runEventsFor(kSettle);
    EXPECT_EQ(names(stopped), (QStringList{monitored}));
    EXPECT_EQ(started.count(), 1);
}

TEST_F(Monitor, NamesThatDifferInCaseShareOneState)
{
    monitor.startMonitoring({imageName().toUpper()}, kSlowPollMs);
    test::runEventsFor(kSettle);
    test::FakeGame running(game());
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    monitor.updateMonitoredProcesses({imageName().toUpper(), imageName()});
    test::runEventsFor(kSettle);
    EXPECT_EQ(started.count(), 1);
    running.end();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }));
    monitor.updateMonitoredProcesses({imageName()});
    test::runEventsFor(kSettle);
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(Monitor, AClosedWindowOfARunningGameTellsNothing)
{
    testing_support::LogCapture log;
    monitor.startMonitoring({imageName()}, kSlowPollMs);
    test::runEventsFor(kSettle);
    test::FakeGame running(game());
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    running.command("close-window");
    const std::string line = "窗口关闭但进程仍在运行: " + imageName().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return log.count(line) == 1; }));
    test::runEventsFor(kSettle);
    EXPECT_EQ(stopped.count(), 0);
    running.end();
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }));
}

TEST_F(Monitor, StoppingWhileAGameRunsTellsNoEndAndARestartTellsItAgain)
{
    test::FakeGame running(game(false));
    monitor.startMonitoring({imageName()}, kQuickPollMs);
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    monitor.stopMonitoring();
    EXPECT_FALSE(monitor.isMonitoring());
    running.end();
    test::runEventsFor(kSettle);
    EXPECT_EQ(stopped.count(), 0);

    test::FakeGame again(game(false));
    monitor.updateMonitoredProcesses({imageName()});
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 2; }));
}

TEST_F(Monitor, ANewNameListKeepsWhatIsKnownAndPollsAtOnce)
{
    testing_support::LogCapture log;
    test::FakeGame running(game(false));
    // The slow poll looks once at the start and not again for long: the game must be there.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !ProcessMonitor::findRunningProcesses({imageName()}).isEmpty(); }));
    monitor.startMonitoring({imageName(), otherName()}, kSlowPollMs);
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));

    monitor.updateMonitoredProcesses({imageName(), otherName()});
    EXPECT_EQ(log.count("更新监听进程列表"), 0);
    monitor.updateMonitoredProcesses({otherName(), imageName()});
    EXPECT_EQ(log.count("更新监听进程列表"), 1);
    running.end();
    monitor.updateMonitoredProcesses({imageName()});
    ASSERT_TRUE(test::waitUntil([&] { return stopped.count() == 1; }, 5s));
    EXPECT_EQ(started.count(), 1);
}

namespace {

/// The system's process list, which holds the poll that armed it between its read and its answer
/// until it is let go.
class HeldProcessList {
public:
    ProcessMonitor::ProcessList list()
    {
        return [this] {
            auto processes = platform::processes::list();
            std::unique_lock lock(m_mutex);
            if (std::exchange(m_armed, false)) {
                m_holding = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return !m_holding; });
            }
            return processes;
        };
    }

    void arm()
    {
        const std::lock_guard lock(m_mutex);
        m_armed = true;
    }

    bool holding()
    {
        const std::lock_guard lock(m_mutex);
        return m_holding;
    }

    void letGo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_holding = false;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    bool m_holding = false;
};

}

TEST_F(Monitor, AnExitSeenWhileAPollReadsTheProcessesIsNotUndoneByThatPoll)
{
    HeldProcessList processes;
    monitor.setProcessList(processes.list());
    monitor.startMonitoring({imageName()}, kSlowPollMs);
    test::runEventsFor(kSettle);
    auto running = std::make_unique<test::FakeGame>(game());
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));

    // The poll has read the game among the processes when the game ends.
    processes.arm();
    monitor.updateMonitoredProcesses({imageName(), otherName()});
    ASSERT_TRUE(test::waitUntil([&] { return processes.holding(); }));
    running.reset();
    const bool ended = test::waitUntil([&] { return stopped.count() == 1; });
    processes.letGo();
    ASSERT_TRUE(ended);
    test::runEventsFor(kSettle);
    EXPECT_EQ(started.count(), 1) << "the poll's older list started the ended game again";
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(Monitor, AGameThatAnotherProgramStartedIsNotTheTestsToSee)
{
    test::FakeGame outsider(
        {.windowsPath = "C:\\Games\\" + otherName().toStdString(), .outsideTheTest = true});
    EXPECT_TRUE(ProcessMonitor::findRunningProcesses({otherName()}).isEmpty());
    EXPECT_FALSE(lumiaro::game::GameLauncherTool::isProcessRunning(otherName()));
    monitor.startMonitoring({otherName(), imageName()}, kQuickPollMs);
    test::FakeGame own(game());
    ASSERT_TRUE(test::waitUntil([&] { return started.count() == 1; }));
    test::runEventsFor(kSettle);
    EXPECT_EQ(names(started), (QStringList{imageName()}));
}

TEST_F(Monitor, RefusesAnEmptyList)
{
    monitor.startMonitoring({}, kQuickPollMs);
    EXPECT_FALSE(monitor.isMonitoring());
    monitor.updateMonitoredProcesses({});
    EXPECT_FALSE(monitor.isMonitoring());
}
