#pragma once

#include <filesystem>

namespace platform::shortcuts {

/// The program that a desktop shortcut starts: a ".desktop" entry's command, or a Windows
/// ".lnk" file's local target. Empty when the file is no shortcut or names no local program.
std::filesystem::path target(const std::filesystem::path& shortcut);

}
