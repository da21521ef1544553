#pragma once

#include <filesystem>
#include <string_view>

namespace bench {

/// Points the XDG configuration, data and cache folders of this process, and of the programs it
/// starts, at a fresh temporary folder that goes when the process ends: the local server writes
/// services.json into the configuration folder, which must not be the user's. The folder's root.
std::filesystem::path usePrivateFolders();

/// The number after `label` on its line of a /proc text file such as "/proc/self/status"; 0 when
/// there is no such line.
double procValue(const char* file, std::string_view label);

}
