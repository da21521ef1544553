#include "platform/Folders.h"
#include "Processes.h"
#include "platform/Program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using Folder = fs::path (*)();

const struct {
    const char* variable;
    Folder folder;
    const char* belowHome;
} kUserFolders[] = {
    {"XDG_CONFIG_HOME", platform::roamingAppDataFolder, ".config"},
    {"XDG_DATA_HOME", platform::localAppDataFolder, ".local/share"},
    {"XDG_CACHE_HOME", platform::cacheFolder, ".cache"},
};

}

TEST(Folders, FollowTheXdgVariablesAndIgnoreRelativeOnes)
{
    const test::ScopedVariable home("HOME", "/home/someone");
    for (const auto& [variable, folder, belowHome] : kUserFolders) {
        {
            const test::ScopedVariable set(variable, "/elsewhere/folder");
            EXPECT_EQ(folder(), "/elsewhere/folder") << variable;
        }
        for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/folder"}) {
            const test::ScopedVariable set(variable, ignored);
            EXPECT_EQ(folder(), fs::path("/home/someone") / belowHome) << variable;
        }
    }
}

TEST(Folders, WithoutHomeTheUsersEntryGivesTheHomeFolder)
{
    const test::ScopedVariable home("HOME", nullptr);
    const test::ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    const fs::path folder = platform::roamingAppDataFolder();
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_EQ(folder.filename(), ".config");
}

TEST(Folders, ALoginWithoutARuntimeFolderGetsAPrivateOne)
{
    const fs::path temporary = test::scratchFolder();
    const test::ScopedVariable tmp("TMPDIR", temporary.c_str());
    const test::ScopedVariable runtime("XDG_RUNTIME_DIR", nullptr);
    const fs::path expected = temporary / ("runtime-" + std::to_string(::getuid()));

    EXPECT_EQ(platform::runtimeFolder(), expected);
    EXPECT_EQ(fs::status(expected).permissions(), fs::perms::owner_all);

    // Left open by someone, it is closed again.
    fs::permissions(expected, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    EXPECT_EQ(platform::runtimeFolder(), expected);
    EXPECT_EQ(fs::status(expected).permissions(), fs::perms::owner_all);

    // A link could lead into a folder that someone else reads.
    fs::remove(expected);
    fs::create_directory_symlink(temporary, expected);
    EXPECT_EQ(platform::runtimeFolder(), fs::path());
}

TEST(Folders, TheProgramFolderHoldsTheRunningProgram)
{
    const fs::path program = platform::programFile();
    EXPECT_TRUE(fs::is_regular_file(program)) << program;
    EXPECT_EQ(program.filename(), platform::programFileName("platform_tests"));
    EXPECT_EQ(platform::programFolder(), program.parent_path());
}
