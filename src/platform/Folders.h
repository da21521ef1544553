#pragma once

#include <filesystem>

namespace platform {

/// The user's roaming application data: settings and stores that follow the user.
std::filesystem::path roamingAppDataFolder();

/// The user's local application data: caches and downloads that stay on this machine.
std::filesystem::path localAppDataFolder();

/// Disposable caches.
std::filesystem::path cacheFolder();

/// Per-user runtime files (sockets, locks), private to the user; empty when the system has none.
std::filesystem::path runtimeFolder();

}
