#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

/// The file of the running program, links resolved; empty when the system does not tell.
std::filesystem::path programFile();

/// The file name under which this system keeps the program `name`.
std::filesystem::path programFileName(std::string_view name);

}
