#include "platform/Debugger.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform {

bool debuggerAttached()
{
    constexpr std::string_view kTracer = "TracerPid:";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(kTracer))
            return std::strtol(line.c_str() + kTracer.size(), nullptr, 10) != 0;
    }
    return false;
}

}
