#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "account/ListFile.h"
#include "account/UserFolders.h"
#include "game/detect/GameInfoStorage.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"

#include "support/server/Wait.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace lumiaro::game;
using nexo::qz::common::GameInfo;

GameInfo game(int id, const std::string& name, const std::string& processName = {})
{
    GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(id));
    info.set_game_name(name);
    if (!processName.empty())
        info.set_operate_data(R"({"process_names": [")" + processName + R"("]})");
    return info;
}

QStringList idsOf(const QList<GameCardData>& cards)
{
    QStringList ids;
    for (const GameCardData& card : cards)
        ids.append(card.gameId);
    return ids;
}

class GameList : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        QFile::remove(cachePath());
    }
    ~GameList() override { SetGameList({}); }

    static QString cachePath() { return userDbFolder(userId()) + "/game_list.pb"; }

    std::vector<GameInfo> fileContent() const { return GameInfoStorage::forUser(userId())->load(); }

    GameListManager manager;
};

}

TEST_F(GameList, AppliesAReplyInServerOrderAndPublishesIt)
{
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    manager.updateCache({game(5, "反恐精英2", "cs2.exe"), game(0, "无 id"), game(1, "英雄联盟"),
                         game(5, "反恐精英2 新", "cs2.exe")});
    EXPECT_EQ(updated.count(), 1);
    const QList<GameCardData> cards = manager.getAllCardData();
    EXPECT_EQ(idsOf(cards), (QStringList{"5", "1", "5"}));
    EXPECT_EQ(cards[0].displayName, "反恐精英2 新");
    EXPECT_EQ(cards[2].displayName, "反恐精英2 新");

    ASSERT_EQ(fileContent().size(), 3u);
    EXPECT_EQ(fileContent()[0].game_name(), "反恐精英2");
    ASSERT_TRUE(findProcessGameInfo("5"));
    EXPECT_EQ(findProcessGameInfo("5")->processNames, (QList<QByteArray>{"cs2.exe"}));
}

TEST_F(GameList, IgnoresAnEmptyReplyAndKeepsTheFileOfAReplyWithoutIds)
{
    manager.updateCache({game(3, "无畏契约"), game(4, "永劫无间")});
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    manager.updateCache({});
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3", "4"}));

    // The server's own empty answer is the same: a warning, and no failed fetch either.
    testing_support::LogCapture log;
    QSignalSpy failed(&manager, &GameListManager::gameListFetchFailed);
    answerNext("GetGameList", nexo::qz::e_proxy::GetGameListRsp());
    manager.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("updateCache: 游戏列表为空") == 1; }));
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3", "4"}));

    manager.updateCache({game(0, "无 id")});
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(log.count("updateCache: JSON 文件写入失败"), 1);
    EXPECT_EQ(fileContent().size(), 2u);
    // With no order left, the list is read back from the file.
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3", "4"}));
}

TEST_F(GameList, KeepsAnUnlistedGameForItsCardUntilAnUnknownIdReloadsTheFile)
{
    manager.updateCache({game(1, "英雄联盟"), game(3, "无畏契约", "valorant.exe")});
    manager.updateCache({game(3, "无畏契约", "valorant.exe")});
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3"}));
    ASSERT_TRUE(manager.getCardData("1"));
    EXPECT_EQ(manager.getCardData("1")->displayName, "英雄联盟");
    EXPECT_FALSE(manager.getCardData(""));

    // An id that memory lacks reads the file again: what the file lacks is gone, and the
    // process configuration is published anew from it.
    SetGameList({});
    testing_support::LogCapture log;
    EXPECT_FALSE(manager.getCardData("99"));
    EXPECT_EQ(log.count("loadFromStorage: 加载 1 条记录到内存缓存，顺序: 3"), 1);
    ASSERT_TRUE(findProcessGameInfo("3"));
    EXPECT_FALSE(manager.getCardData("1"));
    EXPECT_EQ(log.count("loadFromStorage: 加载 1 条记录到内存缓存，顺序: 3"), 2);
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3"}));
}

TEST_F(GameList, AnswersAnIdThatOnlyTheFileKnowsAndTakesTheFilesList)
{
    manager.updateCache({game(3, "无畏契约")});
    GameInfoStorage::forUser(userId())->save({game(6, "原神"), game(3, "无畏契约")});
    ASSERT_TRUE(manager.getCardData("6"));
    EXPECT_EQ(manager.getCardData("6")->displayName, "原神");
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"6", "3"}));
}

TEST_F(GameList, ReadsTheCompleteRecordsOfACutFileAndRefusesAnotherVersion)
{
    manager.updateCache({game(1, "英雄联盟"), game(3, "无畏契约"), game(4, "永劫无间")});
    QFile file(cachePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    file.resize(whole.size() - 2);
    file.close();
    // A fresh read happens when the order is gone.
    manager.updateCache({game(0, "")});
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"1", "3"}));

    QByteArray otherVersion = whole;
    otherVersion[0] = 2;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(otherVersion);
    file.close();
    manager.updateCache({game(0, "")});
    EXPECT_TRUE(manager.getAllCardData().isEmpty());
}

TEST_F(GameList, FetchesTheServersGames)
{
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    manager.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() == 1; }));
    const QList<GameCardData> cards = manager.getAllCardData();
    const QStringList ids = idsOf(cards);
    for (const char* id : {"1", "3", "4", "5"})
        EXPECT_TRUE(ids.contains(id)) << id;
    const auto cs2 = manager.getCardData("3");
    ASSERT_TRUE(cs2);
    EXPECT_EQ(cs2->processNames, (QStringList{"cs2.exe"}));
    EXPECT_FALSE(cs2->permissionIcon.isEmpty());
    EXPECT_EQ(cs2->windowClasses, (QStringList{"SDL_app"}));
    const auto aster = manager.getCardData("4");
    ASSERT_TRUE(aster);
    EXPECT_EQ(aster->launchers.size(), 2);
}

TEST_F(GameList, AFailedFetchChangesNothing)
{
    manager.updateCache({game(3, "无畏契约")});
    QSignalSpy failed(&manager, &GameListManager::gameListFetchFailed);
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    answerNext("GetGameList", nexo::qz::e_proxy::GetGameListRsp(), 7);
    manager.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 1; }));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("fun_ret=7, "));

    answerNextWithBytes("GetGameList", "\xff\xff\xff");
    manager.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return failed.count() == 2; }));
    EXPECT_EQ(failed.at(1).at(0).toString(), "GetGameListRsp parse failed");
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"3"}));
}

TEST_F(GameList, EachUserKeepsAListOfTheirOwn)
{
    manager.updateCache({game(3, "CS2")});
    const QString first = userId();
    signOut();
    signIn(test::kOtherDemoUser);
    ASSERT_NE(userId(), first);
    QFile::remove(cachePath());
    EXPECT_TRUE(manager.getAllCardData().isEmpty());
    manager.updateCache({game(5, "影之刃零")});
    EXPECT_EQ(idsOf(manager.getAllCardData()), (QStringList{"5"}));

    const auto firstUsersFile = GameInfoStorage::forUser(first)->load();
    ASSERT_EQ(firstUsersFile.size(), 1u);
    EXPECT_EQ(firstUsersFile[0].game_id(), 3);
}

TEST_F(GameList, AListAskedForByAUserWhoHasSignedOutIsNeitherShownNorStoredForTheNextOne)
{
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    QSignalSpy failed(&manager, &GameListManager::gameListFetchFailed);
    holdNext("GetGameList");
    holdNext("GetGameList", true);
    manager.fetchAndUpdate();
    manager.fetchAndUpdate();
    server.waitFor("GetGameList", 2);
    signOut();
    signIn(test::kOtherDemoUser);
    QFile::remove(cachePath());
    testing_support::LogCapture log;
    server.release();
    const auto dropped = [&] {
        return log.count("GetGameList answer for a user who has signed out, dropped");
    };
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() + failed.count() + dropped() == 2; }));
    EXPECT_EQ(dropped(), 2);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(manager.getAllCardData().isEmpty());
    EXPECT_FALSE(QFile::exists(cachePath()));
}

TEST_F(GameList, AListAskedForBeforeTheSameUserSignedOutAndInAgainIsStillTheirs)
{
    QSignalSpy updated(&manager, &GameListManager::gameListUpdated);
    holdNext("GetGameList");
    manager.fetchAndUpdate();
    server.waitFor("GetGameList");
    const QString first = userId();
    signOut();
    signIn();
    ASSERT_EQ(userId(), first);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() == 1; }));
    EXPECT_FALSE(manager.getAllCardData().isEmpty());
    EXPECT_FALSE(fileContent().empty());
}
