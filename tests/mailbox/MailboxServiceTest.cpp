#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "core/config/UserConfig.h"
#include "mailbox/MailboxService.h"
#include "proto/e_proxy.pb.h"

#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace common = nexo::qz::common;
namespace e_proxy = nexo::qz::e_proxy;
using Messages = std::vector<common::SiteMsgInfo>;

common::SiteMsgInfo mail(qint64 id, common::SiteMsgStatus status = common::SITE_MSG_STATUS_UNREAD)
{
    common::SiteMsgInfo message;
    message.set_msg_id(id);
    message.set_status(status);
    message.set_title("t" + std::to_string(id));
    return message;
}

std::vector<qint64> ids(const Messages& messages)
{
    std::vector<qint64> found;
    for (const auto& message : messages)
        found.push_back(message.msg_id());
    return found;
}

void storeCache(const e_proxy::GetSiteMsgListRsp& cache)
{
    const std::string bytes = cache.SerializeAsString();
    ASSERT_TRUE(UserConfig::setSiteMsgListCache(QByteArray(bytes.data(), qsizetype(bytes.size()))));
}

e_proxy::GetSiteMsgListRsp readCache()
{
    e_proxy::GetSiteMsgListRsp cache;
    const QByteArray bytes = UserConfig::getSiteMsgListCache();
    EXPECT_TRUE(cache.ParseFromArray(bytes.constData(), int(bytes.size())));
    return cache;
}

class Mailbox : public WithServer {
protected:
    Mailbox()
    {
        signIn();
        service.flushCachedSiteMsgRead();
        service.clearCachedSiteMsgList();
    }

    /// The list as the service delivers it, or the error code.
    std::pair<std::optional<Messages>, std::optional<int>> fetch()
    {
        std::optional<Messages> delivered;
        std::optional<int> error;
        service.fetchSiteMsgList([&](const Messages& messages) { delivered = messages; },
                                 [&](int code, const QString&) { error = code; });
        EXPECT_TRUE(test::waitUntil([&] { return delivered || error; }));
        return {delivered, error};
    }

    MailboxService service;
};

}

TEST_F(Mailbox, DeliversAndCachesTheListWithoutExpiredMessages)
{
    e_proxy::GetSiteMsgListRsp answer;
    for (const auto& message : {mail(1), mail(2, common::SITE_MSG_STATUS_INVALID), mail(3),
                                mail(4, common::SITE_MSG_STATUS_INVALID), mail(5)})
        *answer.add_msg_infos() = message;
    answer.set_total(5);
    answer.set_next_max_time(77);
    answerNext("GetSiteMsgList", answer);
    testing_support::LogCapture log;
    const auto [delivered, error] = fetch();
    ASSERT_TRUE(delivered);
    EXPECT_EQ(ids(*delivered), (std::vector<qint64>{1, 3, 5}));
    EXPECT_EQ(log.count("fetchSiteMsgList: success, count=3 total=5 invalid_filtered=2"), 1);
    Messages cached;
    ASSERT_TRUE(service.getCachedSiteMsgList(cached));
    EXPECT_EQ(ids(cached), (std::vector<qint64>{1, 3, 5}));
    EXPECT_EQ(readCache().total(), 5);
    EXPECT_EQ(readCache().next_max_time(), 77);
    const auto request = server.record("GetSiteMsgList").back().as<e_proxy::GetSiteMsgListReq>();
    EXPECT_EQ(request.limit_cnt(), 0);
}

TEST_F(Mailbox, ReadsACacheWithoutItsExpiredMessagesAndIgnoresOneThatDoesNotParse)
{
    Messages cached;
    EXPECT_FALSE(service.getCachedSiteMsgList(cached));
    e_proxy::GetSiteMsgListRsp cache;
    *cache.add_msg_infos() = mail(1, common::SITE_MSG_STATUS_INVALID);
    *cache.add_msg_infos() = mail(2);
    storeCache(cache);
    ASSERT_TRUE(service.getCachedSiteMsgList(cached));
    EXPECT_EQ(ids(cached), (std::vector<qint64>{2}));

    ASSERT_TRUE(UserConfig::setSiteMsgListCache(QByteArray("\xff\xff\xff", 3)));
    testing_support::LogCapture log;
    EXPECT_FALSE(service.getCachedSiteMsgList(cached));
    EXPECT_EQ(log.count("getCachedSiteMsgList: 缓存解析失败，忽略缓存"), 1);
}

TEST_F(Mailbox, FailsOnAnEmptyBodyAFailedMethodOrAFailedGateway)
{
    const struct {
        int funRet;
        int ret;
        int code;
    } cases[] = {{0, 0, -1}, {-5, 0, -5}, {0, -9, -9}};
    e_proxy::GetSiteMsgListRsp answer;
    *answer.add_msg_infos() = mail(1);
    for (const auto& [funRet, ret, code] : cases) {
        if (funRet == 0 && ret == 0)
            answerNextWithBytes("GetSiteMsgList", {});
        else
            answerNext("GetSiteMsgList", answer, funRet, ret);
        const auto [delivered, error] = fetch();
        EXPECT_FALSE(delivered);
        EXPECT_EQ(error, code);
        Messages cached;
        EXPECT_FALSE(service.getCachedSiteMsgList(cached)) << "ret=" << ret;
    }
}

TEST_F(Mailbox, FlushMarksOnlyTheUnreadPendingMessagesAndDropsTheTotal)
{
    e_proxy::GetSiteMsgListRsp cache;
    *cache.add_msg_infos() = mail(7, common::SITE_MSG_STATUS_READ);
    *cache.add_msg_infos() = mail(9);
    *cache.add_msg_infos() = mail(11);
    cache.set_total(3);
    storeCache(cache);
    service.markSiteMsgRead(7);
    service.markSiteMsgRead(9);
    server.waitFor("UpdateSiteMsgStatus", 2);
    {
        testing_support::LogCapture log;
        service.flushCachedSiteMsgRead();
        EXPECT_EQ(log.count("flushCachedSiteMsgRead: pending=2, 缓存已同步"), 1);
    }
    const auto stored = readCache();
    ASSERT_EQ(stored.msg_infos_size(), 3);
    EXPECT_EQ(stored.msg_infos(0).status(), common::SITE_MSG_STATUS_READ);
    EXPECT_EQ(stored.msg_infos(1).status(), common::SITE_MSG_STATUS_READ);
    EXPECT_EQ(stored.msg_infos(2).status(), common::SITE_MSG_STATUS_UNREAD);
    EXPECT_EQ(stored.total(), 0);
    testing_support::LogCapture log;
    service.flushCachedSiteMsgRead();
    EXPECT_EQ(log.count("flushCachedSiteMsgRead"), 0);

    service.markSiteMsgRead(7);
    service.flushCachedSiteMsgRead();
    EXPECT_EQ(log.count("flushCachedSiteMsgRead: pending=1, 无变化"), 1);
    service.clearCachedSiteMsgList();
    service.markSiteMsgRead(3);
    service.flushCachedSiteMsgRead();
    EXPECT_EQ(log.count("flushCachedSiteMsgRead: pending=1, 无缓存"), 1);
    EXPECT_EQ(service.pendingReadCount(), 0u);
}

TEST_F(Mailbox, DetailFailsWithoutAMessageAndDeliversAnExpiredOne)
{
    answerNext("GetSiteMsgDetail", e_proxy::GetSiteMsgDetailRsp());
    std::optional<int> error;
    service.fetchSiteMsgDetail(5, {}, [&](int code, const QString&) { error = code; });
    ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error, -1);

    e_proxy::GetSiteMsgDetailRsp answer;
    *answer.add_msg_infos() = mail(5, common::SITE_MSG_STATUS_INVALID);
    answerNext("GetSiteMsgDetail", answer);
    std::optional<common::SiteMsgInfo> detail;
    service.fetchSiteMsgDetail(5, [&](const common::SiteMsgInfo& message) { detail = message; },
                               {});
    ASSERT_TRUE(test::waitUntil([&] { return detail.has_value(); }));
    EXPECT_EQ(detail->status(), common::SITE_MSG_STATUS_INVALID);
}

TEST_F(Mailbox, ClaimsARewardOnceAndTheServerRefusesASecondClaim)
{
    // The local server's mailbox of a new user holds a reward to claim.
    const auto [delivered, error] = fetch();
    ASSERT_TRUE(delivered);
    std::optional<qint64> reward;
    for (const auto& message : *delivered)
        if (message.has_reward() && message.reward().reward_status() == 2)
            reward = message.msg_id();
    ASSERT_TRUE(reward);
    const auto claim = [&] {
        std::optional<bool> claimed;
        service.reportSiteMsgJump(
            *reward, [&] { claimed = true; }, [&](int, const QString&) { claimed = false; });
        EXPECT_TRUE(test::waitUntil([&] { return claimed.has_value(); }));
        return claimed.value_or(false);
    };
    EXPECT_TRUE(claim());
    EXPECT_FALSE(claim());
    std::optional<common::SiteMsgInfo> detail;
    service.fetchSiteMsgDetail(*reward,
                               [&](const common::SiteMsgInfo& message) { detail = message; }, {});
    ASSERT_TRUE(test::waitUntil([&] { return detail.has_value(); }));
    EXPECT_EQ(detail->reward().reward_status(), 3);
}

TEST_F(Mailbox, AnAnswerForASignedOutUserIsNeitherDeliveredNorStored)
{
    holdNext("GetSiteMsgList");
    std::optional<int> error;
    service.fetchSiteMsgList([](const Messages&) { ADD_FAILURE(); },
                             [&](int code, const QString&) { error = code; });
    server.waitFor("GetSiteMsgList");
    signOut();
    signIn(QStringLiteral("u1002"));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error, -1);
    Messages cached;
    EXPECT_FALSE(service.getCachedSiteMsgList(cached));
}
