#include "download/InstallInfo.h"
#include "support/server/Wait.h"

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
