/*
 * Checks that the platform's user folders exist directly under the test process's private root,
 * and that the runtime folder is closed to other users.
 */
#include "platform/Folders.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(PrivateFolders, EveryUserFolderLiesInThisProcessesOwnRoot)
{
    const fs::path root = testing_support::privateRoot();
    ASSERT_FALSE(root.empty());
    for (const fs::path& folder : {platform::roamingAppDataFolder(), platform::localAppDataFolder(),
                                   platform::cacheFolder(), platform::runtimeFolder()}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(folder.parent_path(), root) << folder;
    }
}

TEST(PrivateFolders, TheRuntimeFolderIsTheUsersAlone)
{
    const auto permissions = fs::status(platform::runtimeFolder()).permissions();
    // The mask keeps the group and other bits: mode 0700 leaves none, while 0750 leaves 050 and
    // fails.
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}
