#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

/// Starts the program `file` with no arguments in `workingFolder`, as a process of its own that
/// outlives the caller and is not waited for. 0 once it runs, else the system's error code (never
/// 0), such as the one for a file that is missing or not executable.
int startProgramDetached(const std::filesystem::path& file,
                         const std::filesystem::path& workingFolder);

/// Shows `text` in a box captioned `caption` with one OK button and waits until it is closed,
/// where the session can show one; returns at once where it cannot.
void showErrorBox(std::string_view caption, std::string_view text);

}
