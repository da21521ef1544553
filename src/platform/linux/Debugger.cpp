#include "platform/Debugger.h"

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::size_t kStatusBufferSize = 4096;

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
    return readTracerAttached();
}

void writeDebuggerOutput(const char* text, std::size_t length)
{
    char lineFeed = '\n';
    iovec parts[] = {{const_cast<char*>(text), length}, {&lineFeed, 1}};
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, parts, 2);
}

}
