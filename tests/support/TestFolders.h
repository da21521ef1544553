#pragma once

#include <filesystem>

namespace testing_support {

/// Gives this process its own XDG configuration, data, cache, state and runtime folders under a
/// fresh temporary folder, removed again at exit, so that parallel tests never share settings.
void usePrivateFolders();

/// The temporary folder that holds this process's private folders.
std::filesystem::path privateRoot();

}
