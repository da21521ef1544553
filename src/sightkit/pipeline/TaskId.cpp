#include "sightkit/pipeline/TaskId.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace grsdk {
namespace {

std::uint64_t freshSeed()
{
    std::random_device device;
    const std::uint64_t high = device();
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return high << 32 ^ device() ^ static_cast<std::uint64_t>(ticks);
}

}

std::string makeTaskId()
{
    constexpr std::uint64_t version4 = 0x4000;
    constexpr std::uint64_t standardVariant = 0x8000;
    thread_local std::mt19937_64 engine(freshSeed());
    const std::uint64_t a = engine();
    const std::uint64_t b = engine();
    return fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:012x}", a >> 32, a >> 16 & 0xFFFF,
                       (a & 0x0FFF) | version4, (b >> 48 & 0x3FFF) | standardVariant,
                       b & 0xFFFF'FFFF'FFFF);
}

}
