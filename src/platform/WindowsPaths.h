#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

/// Paths written the Windows way ("D:\Games\x.exe", "Games/x.exe") as this system's files.
namespace platform::windows_paths {

/// Backslashes become separators, and a drive letter the folder that stands for that drive.
/// A path without a drive letter stays relative. Empty for an empty text.
std::filesystem::path toLocal(std::string_view path);

/// The folders that stand for drive letters, in letter order, each with its letter.
struct Drive {
    char letter = 'C';
    std::filesystem::path folder;
};
std::vector<Drive> drives();

}
