#pragma once

#include <cstddef>

namespace platform {

/// Whether a debugger or another tracer follows this process right now. Reads the system's
/// process status, allocating nothing. Any thread.
bool debuggerAttached();

/// Shows one line in the attached debugger's output. Any thread; allocates nothing.
void writeDebuggerOutput(const char* text, std::size_t length);

}
