#include "SoundServer.h"

#include "platform/AudioDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 10s;
/// How long the report goes on once the watch has begun to end, so that the end is under way.
constexpr auto kReportTail = 100ms;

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
