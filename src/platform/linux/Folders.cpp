#include "platform/Folders.h"

#include "platform/Program.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr mode_t kPrivateFolder = 0700;
constexpr std::size_t kFallbackPasswdBuffer = 16384;

/// The XDG rules: a variable that is unset, empty or relative is as good as absent.
std::filesystem::path absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return value;
}

std::filesystem::path homeFolder()
{
    if (auto home = absoluteVariable("HOME"); !home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : kFallbackPasswdBuffer);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::filesystem::path xdgFolder(const char* variable, const char* belowHome)
{
    if (auto folder = absoluteVariable(variable); !folder.empty())
        return folder;
    const auto home = homeFolder();
    return home.empty() ? home : home / belowHome;
}

/// A folder of our own under the temporary folder, for a login that has no runtime folder. One
/// that another user made, or that leads elsewhere, is refused.
std::filesystem::path privateTemporaryFolder()
{
    std::error_code error;
    const auto folder =
        std::filesystem::temp_directory_path(error) / ("runtime-" + std::to_string(::getuid()));
    if (error)
        return {};
    ::mkdir(folder.c_str(), kPrivateFolder);
    struct stat status{};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::getuid())
        return {};
    if ((status.st_mode & 07777) != kPrivateFolder && ::chmod(folder.c_str(), kPrivateFolder) != 0)
        return {};
    return folder;
}

}

std::filesystem::path roamingAppDataFolder()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::filesystem::path localAppDataFolder()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path cacheFolder()
{
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::filesystem::path runtimeFolder()
{
    if (auto folder = absoluteVariable("XDG_RUNTIME_DIR"); !folder.empty())
        return folder;
    return privateTemporaryFolder();
}

std::filesystem::path programFolder()
{
    return programFile().parent_path();
}

}
