#include "platform/ProcessId.h"

#include <unistd.h>

namespace platform {

std::uint64_t currentProcessId()
{
    return std::uint64_t(::getpid());
}

}
