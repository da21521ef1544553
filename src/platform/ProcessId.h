#pragma once

#include <cstdint>

namespace platform {

/// The system's number for the running process.
std::uint64_t currentProcessId();

}
