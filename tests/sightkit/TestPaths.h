#pragma once

#include "../support/BuildFolders.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace test {

/// A folder of this test process's own, removed when it ends.
std::filesystem::path scratchFolder();

std::optional<std::string> readFile(const std::filesystem::path& file);
bool replaceFileContents(const std::filesystem::path& file, std::string_view contents);

}
