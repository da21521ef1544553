#pragma once

#include "support/BuildFolders.h"

#include <filesystem>

namespace test {

/// A new, empty folder below the process's private temporary folder.
std::filesystem::path scratchFolder();

}
