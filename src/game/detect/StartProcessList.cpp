#include "game/detect/StartProcessList.h"

#include <future>
#include <mutex>
#include <utility>

namespace lumiaro::game::startprocesses {
namespace {

using Clock = std::chrono::steady_clock;

struct Held {
    std::shared_future<Reading> reading;
    Clock::time_point servedUntil;
};

std::mutex heldMutex;
std::optional<Held> held;

/// The held reading, if it still serves; drops one whose time has passed.
std::optional<std::shared_future<Reading>> servingReading()
{
    // Destroyed after the lock is released: the last copy of a reading waits for its thread.
    std::optional<Held> dropped;
    const std::lock_guard lock(heldMutex);
    if (!held)
        return std::nullopt;
    if (Clock::now() >= held->servedUntil) {
        dropped = std::exchange(held, std::nullopt);
        return std::nullopt;
    }
    return held->reading;
}

}

void readAhead(std::chrono::milliseconds servedFor)
{
    Held reading{std::async(std::launch::async, [] { return platform::processes::list(); }).share(),
                 Clock::now() + servedFor};
    std::optional<Held> dropped;
    const std::lock_guard lock(heldMutex);
    dropped = std::exchange(held, std::move(reading));
}

void letGo()
{
    std::optional<Held> dropped;
    const std::lock_guard lock(heldMutex);
    dropped = std::exchange(held, std::nullopt);
}

Reading runningProcesses()
{
    if (const auto reading = servingReading())
        return reading->get();
    return platform::processes::list();
}

}
