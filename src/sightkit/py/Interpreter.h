#pragma once

#include <string>
#include <vector>

namespace grsdk {

/// Starts the process's one interpreter unless it runs, and leaves its lock free for any thread.
///
/// The standard library is the archive in `pythonHome` when there is one, else the system's. The
/// host's signal handlers and locale are left alone, and no byte code is written to disk.
bool startInterpreter(const std::string& pythonHome, bool unbufferedStdio, std::string* error);

/// Appends the paths that sys.path lacks. Needs the interpreter lock.
void appendPathList(const std::vector<std::string>& paths);

}
