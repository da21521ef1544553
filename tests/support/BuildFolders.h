#pragma once

#include <filesystem>

namespace test {

/// The checkout and the build folder that the test program belongs to. Only this one file knows
/// them, so that every other test source compiles the same in any checkout.
std::filesystem::path sourceFolder();
std::filesystem::path buildFolder();

}
