#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

/// The whole file; empty when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

/// Readers see the old contents or the new, never a part, also when the process or the machine
/// stops half-way. An existing file keeps its permissions. The folder must exist. False when the
/// old contents stay.
bool replaceFileContents(const std::filesystem::path& file, std::string_view contents);

}
