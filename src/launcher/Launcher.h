#pragma once

#include <filesystem>
#include <string>

namespace lumiaro::launcher {

/// The sub-folder of `installRoot` to start: the newest version folder that holds the program,
/// else "Debug" when that holds it; empty when there is none.
std::string chooseStartFolder(const std::filesystem::path& installRoot);

/// Starts the program of the newest version beside the launcher, without arguments and in its
/// own folder, and answers the launcher's exit code: 0 once the program runs, 1 when there is
/// nothing to start, else the system's error code. Failures are told on stderr and in a box.
int run();

}
