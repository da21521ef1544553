#include "platform/Debugger.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::int64_t kRecheckNs = 1'000'000'000;
constexpr std::size_t kStatusBufferSize = 4096;

std::int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A tracer shows as a non-zero "TracerPid:" in the process status.
bool readTracerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char status[kStatusBufferSize];
    const ssize_t size = ::read(fd, status, sizeof status - 1);
    ::close(fd);
    if (size <= 0)
        return false;
    status[size] = '\0';
    const char* field = std::strstr(status, "TracerPid:");
    if (!field)
        return false;
    field += std::strlen("TracerPid:");
    while (*field == ' ' || *field == '\t')
        ++field;
    return *field >= '1' && *field <= '9';
}

}

bool debuggerAttached()
{
    static std::atomic<std::int64_t> nextCheck{0};
    static std::atomic<bool> attached{false};
    const std::int64_t now = monotonicNs();
    std::int64_t due = nextCheck.load(std::memory_order_relaxed);
    if (now >= due
        && nextCheck.compare_exchange_strong(due, now + kRecheckNs, std::memory_order_relaxed))
        attached.store(readTracerAttached(), std::memory_order_relaxed);
    return attached.load(std::memory_order_relaxed);
}

void writeDebuggerOutput(const char* text, std::size_t length)
{
    char lineFeed = '\n';
    iovec parts[] = {{const_cast<char*>(text), length}, {&lineFeed, 1}};
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, parts, 2);
}

}
