#include "download/InstallInfo.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

TEST(InstallInfo, EachRunLearnsFromTheOneBefore)
{
    using enum InstallInfo::Type;
    const InstallInfo runs[] = {
        {Fresh, true, "0.1.8.513", ""},
        {Fresh, false, "0.1.8.513", ""},
        {Upgrade, true, "0.1.9.600", "0.1.8.513"},
        {Upgrade, false, "0.1.9.600", "0.1.8.513"},
        {Upgrade, true, "0.1.8.513", "0.1.9.600"},
    };
    for (const InstallInfo& expected : runs) {
        const InstallInfo info = InstallInfo::evaluate(expected.currentVersion);
        EXPECT_EQ(info.installType, expected.installType);
        EXPECT_EQ(info.firstLaunch, expected.firstLaunch);
        EXPECT_EQ(info.previousVersion, expected.previousVersion);
    }
}

TEST(InstallInfo, OnlyTheExactWordMakesAnUpgradeOfASecondRun)
{
    constexpr char kKey[] = "Software\\Corvane\\Lumiaro";
    for (const auto& [recorded, upgrade] : {std::pair("upgrade", true), std::pair("Upgrade", false),
                                            std::pair(" upgrade ", true), std::pair("", false)}) {
        ASSERT_TRUE(platform::registry::write(kKey, "LastRunVersion", "0.1.8.513"));
        ASSERT_TRUE(platform::registry::write(kKey, "InstallType", recorded));
        const InstallInfo info = InstallInfo::evaluate("0.1.8.513");
        EXPECT_FALSE(info.firstLaunch);
        EXPECT_EQ(info.installType == InstallInfo::Type::Upgrade, upgrade) << recorded;
    }
}

TEST(InstallInfo, AVersionTooLongForTheValueBufferReadsAsNoneAndStartsAFreshRun)
{
    // The buffer takes 255 characters and the terminating NUL.
    constexpr char kKey[] = "Software\\Corvane\\Lumiaro";
    for (const auto& [length, upgrade] : {std::pair(255, true), std::pair(256, false)}) {
        const std::string recorded(std::size_t(length), '1');
        ASSERT_TRUE(platform::registry::write(kKey, "LastRunVersion", recorded));
        const InstallInfo info = InstallInfo::evaluate("0.1.8.513");
        EXPECT_TRUE(info.firstLaunch) << length;
        EXPECT_EQ(info.installType == InstallInfo::Type::Upgrade, upgrade) << length;
        EXPECT_EQ(info.previousVersion.size(), upgrade ? length : 0) << length;
    }
}
