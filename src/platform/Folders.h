#pragma once

#include <filesystem>

/// The per-user folders that the system sets aside, each an absolute path that may not exist yet.
/// Empty when the system gives no such folder. Any thread.
namespace platform {

/// The user's roaming application data: settings and stores that follow the user.
std::filesystem::path roamingAppDataFolder();

/// The user's local application data: caches and downloads that stay on this machine.
std::filesystem::path localAppDataFolder();

/// Disposable caches.
std::filesystem::path cacheFolder();

/// Per-user runtime files (sockets, locks), private to the user. A login without one gets a
/// private folder under the temporary folder; empty only when that cannot be had either.
std::filesystem::path runtimeFolder();

/// Where the running program's file is.
std::filesystem::path programFolder();

}
