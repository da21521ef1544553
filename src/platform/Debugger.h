#pragma once

#include <cstddef>

namespace platform {

/// Whether a debugger is attached to this process. Cheap enough to ask for every log line: the
/// answer may be up to a second old. Any thread.
bool debuggerAttached();

/// Shows one line in the attached debugger's output. Any thread; allocates nothing.
void writeDebuggerOutput(const char* text, std::size_t length);

}
