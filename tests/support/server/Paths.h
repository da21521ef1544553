#pragma once

#include <filesystem>

namespace test {

/// The checkout and the build folder that the test program belongs to.
std::filesystem::path sourceFolder();
std::filesystem::path buildFolder();

/// A new, empty folder below the process's private temporary folder.
std::filesystem::path scratchFolder();

}
