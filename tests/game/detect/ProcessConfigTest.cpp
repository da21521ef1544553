#include "support/LogCapture.h"

#include "game/detect/ProcessConfig.h"

#include <gtest/gtest.h>

namespace {

using namespace lumiaro::game;

ProcessGameInfo entry(int id, QByteArray name, QList<QByteArray> processes = {})
{
    ProcessGameInfo info;
    info.gameId = id;
    info.name = std::move(name);
    info.processNames = std::move(processes);
    return info;
}

class ProcessConfiguration : public testing::Test {
protected:
    ~ProcessConfiguration() override { SetGameList({}); }
};

}

TEST_F(ProcessConfiguration, IsEmptyUntilAListIsSetAndAfterAnEmptyOne)
{
    testing_support::LogCapture log;
    SetGameList({});
    EXPECT_TRUE(GetGameInfoList().isEmpty());
    EXPECT_EQ(log.count("GetGameInfoList: no remote config (remote_set=0, remote_count=0)"), 1);

    SetGameList({entry(4, "naraka"), entry(5, "cs2")});
    EXPECT_EQ(GetGameInfoList().size(), 2);
    EXPECT_EQ(log.count("SetGameList: injected remote list, count=2"), 1);

    SetGameList({});
    EXPECT_TRUE(GetGameInfoList().isEmpty());
    EXPECT_FALSE(findProcessGameInfo("4"));
}

TEST_F(ProcessConfiguration, FindsTheFirstEntryOfANumericId)
{
    SetGameList({entry(4, "first"), entry(5, "cs2"), entry(4, "second")});
    ASSERT_TRUE(findProcessGameInfo("4"));
    EXPECT_EQ(findProcessGameInfo("4")->name, "first");
    for (const char* id : {"", "x", "0", "6"})
        EXPECT_FALSE(findProcessGameInfo(id)) << id;
}

TEST_F(ProcessConfiguration, OffersEveryProcessNameInOrder)
{
    SetGameList(
        {entry(6, "genshin", {"YuanShen.exe", "GenshinImpact.exe"}), entry(5, "cs2", {"cs2.exe"})});
    EXPECT_EQ(allProcessNames(), (QStringList{"YuanShen.exe", "GenshinImpact.exe", "cs2.exe"}));
}
