/*
 * Makes one temporary folder per process and points the XDG variables into it. The path kept in
 * `root` marks the setup as done and tells the exit handler what to delete.
 */
#include "TestFolders.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace testing_support {
namespace {

std::filesystem::path root;

void removeRoot()
{
    if (root.empty() || std::getenv("LUMIARO_KEEP_TEST_FOLDERS"))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}

void usePrivateFolders()
{
    if (!root.empty())
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumiaro-test-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
    if (!mkdtemp(pattern.data()))
        std::abort();
    root = pattern;
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},      {"XDG_CACHE_HOME", "cache"},
        {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, folder] : folders) {
        const auto path = root / folder;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        setenv(variable, path.c_str(), 1);
    }
    // Registered after `root` was constructed, so it runs before `root` is destroyed.
    std::atexit(removeRoot);
}

std::filesystem::path privateRoot()
{
    return root;
}

}
