#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The whole file; empty when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

/// Why `readSmallFile` gave no contents.
enum class SmallFileProblem { None, Unreadable, NotAFile, TooLarge };

struct SmallFile {
    std::string contents;
    SmallFileProblem problem = SmallFileProblem::None;
};

/// The whole of a regular file that holds at most `limit` bytes. A pipe, a device or a folder is
/// refused without waiting on it or reading from it, and a longer file after `limit` bytes.
SmallFile readSmallFile(const std::filesystem::path& file, std::size_t limit);

/// Readers see the old contents or the new, never a part, also when the process or the machine
/// stops half-way. An existing file keeps its permissions. The folder must exist. False when the
/// old contents stay.
bool replaceFileContents(const std::filesystem::path& file, std::string_view contents);

}
