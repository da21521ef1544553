#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

/// The file of the library that this process has already loaded as `name`, without loading it;
/// empty when it is not loaded.
std::optional<std::filesystem::path> loadedLibraryPath(std::string_view name);

/// Keeps the library that holds `address` loaded until the process ends, whoever unloads it.
bool pinLibraryContaining(const void* address);

}
