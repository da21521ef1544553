#include "platform/Folders.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

std::filesystem::path fromEnvironment(const char* name, std::string_view homeFallback)
{
    if (const char* value = std::getenv(name); value && *value == '/')
        return value;
    if (homeFallback.empty())
        return {};
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / homeFallback;
}

}

std::filesystem::path roamingAppDataFolder()
{
    return fromEnvironment("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path localAppDataFolder()
{
    return fromEnvironment("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path cacheFolder()
{
    return fromEnvironment("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path runtimeFolder()
{
    return fromEnvironment("XDG_RUNTIME_DIR", {});
}

}
