#include "SoundServer.h"

#include "platform/AudioDevices.h"
#include "support/SoundServerProcess.h"
#include "support/desktop/SoundServerReset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 10s;
/// How long the report goes on once the watch has begun to end, so that the end is under way.
constexpr auto kReportTail = 100ms;
/// Long enough for a watch whose server went to have tried to reach it more than once.
constexpr auto kReconnectsUnderWay = 1500ms;

}

TEST(DefaultOutputWatch, AnEndWhileAReportRunsWaitsForItsEnd)
{
    std::promise<std::string> reported;
    std::promise<void> ending;
    const std::shared_future<void> endBegun = ending.get_future().share();
    std::atomic<int> reports = 0;
    std::atomic<bool> reportFinished = false;
    auto watch = platform::DefaultOutputWatch::start([&](const std::string& id) {
        if (reports++ > 0)
            return;
        reported.set_value(id);
        // The watch ends while this report runs.
        endBegun.wait_for(kPatience);
        std::this_thread::sleep_for(kReportTail);
        reportFinished = true;
    });
    ASSERT_TRUE(watch);

    sound_server::pactl({QStringLiteral("set-default-sink"), QStringLiteral("microphone_feed")});
    std::future<std::string> first = reported.get_future();
    ASSERT_EQ(first.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(first.get(), "microphone_feed");

    ending.set_value();
    watch.reset();
    EXPECT_TRUE(reportFinished);
}

TEST(DefaultOutputWatch, ASoundServerStartedAgainIsWatchedAgain)
{
    test::restoreSoundServer(); // Learns the desktop's devices while its server still answers.
    std::mutex lock;
    std::string latest;
    auto reported = [&] {
        std::lock_guard guard(lock);
        return latest;
    };
    auto watch = platform::DefaultOutputWatch::start([&](const std::string& id) {
        std::lock_guard guard(lock);
        latest = id;
    });
    ASSERT_TRUE(watch);

    const pid_t server = testing_support::soundServerPid();
    ASSERT_GT(server, 0);
    ::kill(server, SIGKILL);
    ASSERT_TRUE(sound_server::pumpUntil([] { return testing_support::soundServerPid() == 0; }));
    // As a session does after a crash: a new server with the same devices.
    test::restoreSoundServer();

    sound_server::pactl({QStringLiteral("set-default-sink"), QStringLiteral("microphone_feed")});
    EXPECT_TRUE(sound_server::pumpUntil([&] { return reported() == "microphone_feed"; }));

    // An end while the server is away again, between two attempts to reach it, returns.
    ::kill(testing_support::soundServerPid(), SIGKILL);
    ASSERT_TRUE(sound_server::pumpUntil([] { return testing_support::soundServerPid() == 0; }));
    std::this_thread::sleep_for(kReconnectsUnderWay);
    watch.reset();
}
