/*
 * Appends kAppFolderName to the platform's roaming, local and cache folders, without creating
 * anything.
 */
#include "sdk/services/AppFolders.h"

#include "platform/Folders.h"

namespace lumiaro {
namespace {

std::filesystem::path below(const std::filesystem::path& folder)
{
    // Joining onto an empty path would give the relative folder "lumiaro".
    return folder.empty() ? folder : folder / kAppFolderName;
}

}

std::filesystem::path appConfigFolder()
{
    return below(platform::roamingAppDataFolder());
}

std::filesystem::path appDataFolder()
{
    return below(platform::localAppDataFolder());
}

std::filesystem::path appCacheFolder()
{
    return below(platform::cacheFolder());
}

}
