#pragma once

#include <filesystem>
#include <string_view>

/// The program's own folders, the same that Qt gives an application named `kAppFolderName`, for
/// the code that has no Qt. Each may not exist yet; empty when the system has no such folder.
namespace lumiaro {

inline constexpr std::string_view kAppFolderName = "lumiaro";

/// Settings, stores and `services.json` (Qt's AppConfigLocation).
std::filesystem::path appConfigFolder();

/// Downloads, logs and pictures (Qt's AppDataLocation and AppLocalDataLocation).
std::filesystem::path appDataFolder();

/// What can be made again (Qt's CacheLocation).
std::filesystem::path appCacheFolder();

}
