/*
 * Checks how AgentInfoManager keeps agents in memory, in the signed-in user's file and in step
 * with the server. The fixture signs in to a test server and scripts its answers; the tests then
 * compare the manager's lookups, its update signal and the file, which is read back through a
 * storage of its own. Failed fetches send no signal, so the fixture counts log lines to learn that
 * an answer has been dealt with.
 */
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "account/AgentInfoManager.h"
#include "account/AgentInfoStorage.h"
#include "account/AgentMaterialKeys.h"
#include "proto/e_proxy.pb.h"

#include "support/server/Wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using nexo::qz::common::AgentInfo;

AgentInfo agent(const std::string& id, const std::string& name, const std::string& nickName = {})
{
    AgentInfo info;
    info.set_agent_id(id);
    info.set_name(name);
    info.set_nick_name(nickName);
    return info;
}

// Both protobuf maps create a missing entry on access, so the module and key need no setup. Each
// call also appends one animation, so a second call with the same key would leave two.
void addMaterial(AgentInfo& info, const char* module, const char* key, const std::string& url)
{
    auto& material = (*(*info.mutable_materials())[module].mutable_data())[key];
    material.set_url(url);
    material.add_animation(url + ".webp");
}

// Reads through a fresh storage and not through the manager, so it shows what was really saved.
// The user id must be one that forUser accepts, as the result is used without a check.
std::vector<std::string> fileIds(const QString& userId)
{
    std::vector<std::string> ids;
    for (const AgentInfo& info : AgentInfoStorage::forUser(userId)->load())
        ids.push_back(info.agent_id());
    return ids;
}

class AgentInfoCache : public WithServer {
protected:
    void SetUp() override { signIn(); }

    /// How many answers and failures of the server the manager has handled: each logs one line.
    int handledAnswers() const
    {
        int handled = 0;
        // None of these texts contains another, so an answer that logs one of them is not counted
        // twice.
        for (const char* line : {"GetAgentInfo failed:", "GetAgentInfo request failed:",
                                 "GetAgentInfoRsp parse failed",
                                 "GetAgentInfoRsp has no agent_info", "[AgentInfo] 请求成功"})
            handled += log.count(line);
        return handled;
    }

    /// Asks once the server has the request; gives `handledAnswers` from before.
    int startFetch(const QString& agentId)
    {
        // Both counts are taken before the request goes out. Taken later, they could already
        // include a quick answer, and the waits would then run until they fail.
        const int handled = handledAnswers();
        const auto before = server.record("GetAgentInfo").size();
        manager.fetchAndUpdate(agentId);
        // This has to be EXPECT: gtest's ASSERT macros return without a value and do not compile
        // in a function that returns an int.
        EXPECT_TRUE(test::waitUntil([&] { return server.record("GetAgentInfo").size() > before; }));
        return handled;
    }

    /// Fetches and waits for the server's answer to have been handled.
    void fetch(const QString& agentId)
    {
        const int handled = startFetch(agentId);
        ASSERT_TRUE(test::waitUntil([&] { return handledAnswers() > handled; }));
    }

    // Declared before the manager, so it is constructed first and destroyed last, and captures
    // what the manager logs over its whole life.
    testing_support::LogCapture log;
    AgentInfoManager manager;
};

}

TEST_F(AgentInfoCache, ShowsTheNicknameElseTheName)
{
    manager.updateCache(agent("a1", "名字", "昵称"));
    manager.updateCache(agent("a2", "名字"));
    manager.updateCache(agent("a3", ""));
    EXPECT_EQ(manager.getDisplayName("a1"), "昵称");
    EXPECT_EQ(manager.getDisplayName("a2"), "名字");
    EXPECT_EQ(manager.getDisplayName("a3"), "");
    // An empty display name does not mean that the agent is missing; `find` tells the two cases
    // apart.
    EXPECT_TRUE(manager.find("a3"));
    EXPECT_EQ(manager.getDisplayName("unknown"), "");
    EXPECT_FALSE(manager.find(""));
}

TEST_F(AgentInfoCache, ReplacesAnAgentInPlaceAndAppendsANewOne)
{
    QSignalSpy updated(&manager, &AgentInfoManager::agentInfoUpdated);
    manager.updateCache(agent("a1", "一"));
    manager.updateCache(agent("a2", "二"));
    manager.updateCache(agent("a1", "新一"));
    manager.updateCache(agent("", "无名"));

    // The second "a1" keeps its first place in the list. The agent without an id is neither saved
    // nor signalled, so four calls give three signals, the last of them for the replacement.
    EXPECT_EQ(fileIds(userId()), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(AgentInfoStorage::forUser(userId())->load()[0].name(), "新一");
    ASSERT_EQ(updated.count(), 3);
    EXPECT_EQ(updated.at(2).at(0).toString(), "a1");
}

TEST_F(AgentInfoCache, ReplacesTheWholeListInItsOrder)
{
    manager.updateCache(agent("old", "旧"));
    // An empty list is ignored and leaves the saved agents as they were.
    manager.updateCacheWithOrder({});
    EXPECT_EQ(fileIds(userId()), (std::vector<std::string>{"old"}));

    QSignalSpy updated(&manager, &AgentInfoManager::agentInfoUpdated);
    manager.updateCacheWithOrder({agent("b2", "二"), agent("", "无名"), agent("b1", "一")});
    // The file takes the list exactly as given, even the agent without an id, while the cached
    // agents checked below leave that one out. Replacing the list sends no update signal.
    EXPECT_EQ(fileIds(userId()), (std::vector<std::string>{"b2", "", "b1"}));
    EXPECT_EQ(updated.count(), 0);

    std::vector<std::string> cached;
    for (const AgentInfo& info : manager.getAllCachedAgents())
        cached.push_back(info.agent_id());
    EXPECT_EQ(cached, (std::vector<std::string>{"b2", "b1"}));
}

TEST_F(AgentInfoCache, AnswersAMissFromTheFileAndRemembersAllOfIt)
{
    // Saved behind the manager's back, so the first lookup has to read the file. Had it kept "f2"
    // alone, the later lookup of "f1" would find a file that holds just "other" and give an empty
    // name.
    AgentInfoStorage::forUser(userId())->save({agent("f1", "一"), agent("f2", "二")});
    EXPECT_EQ(manager.getDisplayName("f2"), "二");
    // The file is gone, but both agents stay in memory.
    AgentInfoStorage::forUser(userId())->save({agent("other", "他")});
    EXPECT_EQ(manager.getDisplayName("f1"), "一");
}

TEST_F(AgentInfoCache, GivesTheFloatPageMaterialsAsOneObject)
{
    AgentInfo info = agent("a1", "一");
    addMaterial(info, AgentMaterialKeys::FloatPage, AgentMaterialKeys::FloatMax, "https://m/max");
    addMaterial(info, AgentMaterialKeys::FloatPage, AgentMaterialKeys::FloatLive2dFirstFrame,
                "https://m/first");
    addMaterial(info, AgentMaterialKeys::HomePage, AgentMaterialKeys::HomePagePic, "https://m/pic");
    manager.updateCache(info);

    const QString text = manager.getCurrentAgentModuleMaterials("a1");
    const QJsonObject materials = QJsonDocument::fromJson(text.toUtf8()).object();
    // QJsonObject returns its keys sorted, so the order differs from the one in which they were
    // added. The home page picture belongs to another module and must not appear.
    EXPECT_EQ(materials.keys(), (QStringList{"float_live2d_first_frame", "float_max"}));
    EXPECT_EQ(materials["float_max"].toObject()["url"].toString(), "https://m/max");
    EXPECT_EQ(materials["float_max"].toObject()["animation"].toArray().size(), 1);
    // No key or value here contains a space, so a space could come only from indented JSON.
    EXPECT_FALSE(text.contains(' '));

    EXPECT_EQ(manager.getAgentMaterialUrl("a1", AgentMaterialKeys::HomePage,
                                          AgentMaterialKeys::HomePagePic),
              "https://m/pic");
    EXPECT_EQ(manager.getAgentMaterialUrl("a1", AgentMaterialKeys::HomePage,
                                          AgentMaterialKeys::HomePageVideo),
              "");
    EXPECT_EQ(manager.getCurrentAgentModuleMaterials("unknown"), "");
    manager.updateCache(agent("a2", "二"));
    // A known agent without materials gives an empty string, not an empty JSON object.
    EXPECT_EQ(manager.getCurrentAgentModuleMaterials("a2"), "");
}

TEST_F(AgentInfoCache, TakesOnlyASuccessfulAnswerFromTheServer)
{
    QSignalSpy updated(&manager, &AgentInfoManager::agentInfoUpdated);
    nexo::qz::e_proxy::GetAgentInfoRsp response;
    *response.mutable_agent_info() = agent("a1", "服务器");

    // The body is the same one that is accepted at the end, so the code -1 alone must cause the
    // refusal. The second answer succeeds but carries no agent.
    answerNext("GetAgentInfo", response, -1);
    fetch("a1");
    answerNext("GetAgentInfo", nexo::qz::e_proxy::GetAgentInfoRsp());
    fetch("a1");
    holdNext("GetAgentInfo", true);
    // `fetch` would wait here for an answer that cannot come before the release, so the two halves
    // are run separately.
    const int handled = startFetch("a1");
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return handledAnswers() > handled; }));
    EXPECT_EQ(updated.count(), 0);
    EXPECT_FALSE(manager.find("a1"));

    answerNext("GetAgentInfo", response);
    fetch("a1");
    // The counted log line need not come after the signal, so the signal gets a wait of its own.
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() == 1; }));
    EXPECT_EQ(manager.getDisplayName("a1"), "服务器");
    EXPECT_EQ(
        server.record("GetAgentInfo").back().as<nexo::qz::e_proxy::GetAgentInfoReq>().agent_id(),
        "a1");
}

TEST_F(AgentInfoCache, CachesACharacterAsTheServerDescribesIt)
{
    const QString lin = "Af1d04e04a3c44a1c390424542794072c";
    QSignalSpy updated(&manager, &AgentInfoManager::agentInfoUpdated);
    // No answer is scripted, so this one comes from the test server's own data. The test waits for
    // the signal and then finds the agent in memory and in the file.
    manager.fetchAndUpdate(lin);
    ASSERT_TRUE(test::waitUntil([&] { return updated.count() == 1; }));
    EXPECT_EQ(manager.getDisplayName(lin), "林汐");
    EXPECT_FALSE(
        manager
            .getAgentMaterialUrl(lin, AgentMaterialKeys::HomePage, AgentMaterialKeys::HomePagePic)
            .isEmpty());
    EXPECT_EQ(fileIds(userId()), std::vector<std::string>{lin.toStdString()});
}

TEST_F(AgentInfoCache, StartsAfreshForTheNextUser)
{
    const QString first = userId();
    manager.updateCache(agent("a1", "一"));
    nexo::qz::e_proxy::GetAgentInfoRsp response;
    *response.mutable_agent_info() = agent("a9", "上一位的");
    holdNext("GetAgentInfo");
    answerNext("GetAgentInfo", response);
    manager.fetchAndUpdate("a9");
    // The request must have reached the server before the user changes, so that its answer belongs
    // to the first user and arrives during the second one's session.
    server.waitFor("GetAgentInfo");

    manager.clearCache();
    manager.close();
    signOut();
    signIn(test::kOtherDemoUser);
    server.release();
    // Nothing announces that a late answer was dropped, so the test gives it a fixed time to
    // arrive before looking for "a9".
    test::runEventsFor(std::chrono::milliseconds(500));

    EXPECT_FALSE(manager.find("a1"));
    EXPECT_FALSE(manager.find("a9"));
    manager.updateCache(agent("b1", "二号"));
    // The same manager goes on working after close() and now writes to the second user's file. The
    // first user's file keeps its agent, as clearing the cache does not erase it.
    EXPECT_EQ(fileIds(userId()), (std::vector<std::string>{"b1"}));
    EXPECT_EQ(fileIds(first), (std::vector<std::string>{"a1"}));
}

TEST(AgentInfoCacheSignedOut, KeepsToMemory)
{
    // Without the fixture nobody signs in. The update is still signalled and the single lookup
    // finds the agent, but the list of all cached agents stays empty.
    AgentInfoManager manager;
    QSignalSpy updated(&manager, &AgentInfoManager::agentInfoUpdated);
    manager.updateCache(agent("a1", "一"));
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(manager.getDisplayName("a1"), "一");
    EXPECT_TRUE(manager.getAllCachedAgents().empty());
}
