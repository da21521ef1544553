#include "net/NetTest.h"

#include "net/Envelope.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "proto/commerce_proxy.pb.h"
#include "support/server/Wait.h"

#include <QByteArray>
#include <QSignalSpy>

namespace {

common::AuthInfo credentialOf(const test::Arrival& arrival)
{
    common::AuthInfo info;
    const QByteArray bytes = QByteArray::fromBase64(arrival.ext.value("auth_info").toLatin1());
    EXPECT_TRUE(info.ParseFromArray(bytes.constData(), int(bytes.size())));
    return info;
}

TEST_F(NetTest, NobodySignedInFailsAtOnceAndSendsNothing)
{
    Outcome outcome;
    request.getUserSettingInfo(outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, std::pair(-1, QStringLiteral("用户未登录")));
    EXPECT_TRUE(server.record("GetUserSettingInfo").isEmpty());
}

TEST_F(SignedIn, CallsCarryASignedCredentialAndTheChannelInTheirSideData)
{
    Outcome outcome;
    request.getAgentList({}, outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    ASSERT_TRUE(outcome.reply);
    EXPECT_EQ(outcome.reply->fun_ret(), 0) << outcome.reply->err_msg();

    const test::Arrival arrival = server.record("GetAgentList").value(0);
    EXPECT_EQ(arrival.user, test::kDemoUser) << "the server recomputed the signature";
    EXPECT_EQ(arrival.ext.value("channel_id"), "100100100");
    EXPECT_EQ(credentialOf(arrival).user_info().tamsel36(), "d1");
    const auto body = arrival.as<proxy::GetAgentListReq>();
    EXPECT_EQ(body.limit_cnt(), 50u);
    EXPECT_TRUE(body.tag_en().empty());
}

TEST_F(SignedIn, TheCatalogueFillsTheBodiesAsSpecified)
{
    envelope::setCurrentGameId("5");
    request.uploadFile("abc", {}, {});
    request.getRedDotInfo({}, {}, {});
    request.updateSiteMsgStatus({7, 8}, {}, {});
    request.timingReport("a1", "r1", common::ReportScene(1), {}, {}, {}, "not a number");
    request.deleteChatMessages("r1", "a1", {}, {}, {});
    request.sentenceRecognition({}, {}, {});

    const auto upload = server.waitFor("UploadFile").first();
    EXPECT_EQ(upload.ext.value("GAME_ID"), "5");
    const auto file = upload.as<proxy::UploadFileReq>();
    EXPECT_EQ(file.header().size(), 3);
    EXPECT_EQ(file.header().name(), "abcd");
    EXPECT_EQ(file.header().checksum(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(file.file_scene(), common::UPLOAD_FILE_SCENE_ROOM);
    EXPECT_EQ(server.waitFor("GetRedDotInfo").first().as<proxy::GetRedDotInfoReq>().pos_ids_size(),
              0);
    EXPECT_EQ(
        server.waitFor("UpdateSiteMsgStatus").first().as<proxy::UpdateSiteMsgStatusReq>().status(),
        common::SITE_MSG_STATUS_READ);
    EXPECT_EQ(server.waitFor("TimingReport").first().as<proxy::TimingReportReq>().game_id(), 0);
    EXPECT_TRUE(server.record("DeleteMessages").isEmpty());
    EXPECT_TRUE(server.record("SentenceRecognition").isEmpty());
}

TEST_F(SignedIn, CreateOrderAddsOnlyTheIdsItIsGiven)
{
    request.createOrder("g1", "月卡", common::GoodsType(0), 1, common::PayType(0), {}, "", "t-1",
                        {}, {});
    const auto order = server.waitFor("CreateOrder").first();
    EXPECT_FALSE(order.ext.contains("from_id"));
    EXPECT_EQ(order.ext.value("trace_id"), "t-1");
}

TEST_F(SignedIn, ACodeThatEndsTheSessionStillReachesTheCallerAndAsksForOneLogout)
{
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    server.fault("GetAgentList", {.times = 2, .funRet = -3000015});
    Outcome first, second;
    request.getAgentList({}, first.onSuccess(), first.onFailure());
    request.getAgentList({}, second.onSuccess(), second.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return first.arrived() && second.arrived(); }));
    EXPECT_EQ(first.reply->fun_ret(), -3000015);
    EXPECT_EQ(second.reply->fun_ret(), -3000015);

    ASSERT_EQ(logouts.count(), 1);
    EXPECT_EQ(logouts.first().first().toString(), "您的账号已在其他设备登录，请重新登录");

    // The login flow logs out; afterwards a new session can end the same way again.
    UserSession::instance().logout();
    EXPECT_FALSE(UserSession::instance().isLoggedIn());
    ASSERT_EQ(signIn(), std::pair(true, 0));
    server.fault("GetAgentList", {.funRet = -3000004});
    Outcome third;
    request.getAgentList({}, third.onSuccess(), third.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return third.arrived(); }));
    ASSERT_EQ(logouts.count(), 2);
    EXPECT_EQ(logouts.last().first().toString(), "") << "the login page shows its default text";
}

TEST_F(SignedIn, ARefusalOfTheLastUsersCredentialLeavesTheNextUserSignedIn)
{
    server.fault("GetAgentList", {.hold = true, .funRet = -3000015});
    server.fault("GetAgentInfo", {.hold = true, .funRet = -3000002});
    Outcome ending, expired;
    request.getAgentList({}, ending.onSuccess(), ending.onFailure());
    request.getAgentInfo("a1", expired.onSuccess(), expired.onFailure());
    server.waitFor("GetAgentList");
    server.waitFor("GetAgentInfo");

    test::signOut();
    ASSERT_EQ(signIn(test::kOtherDemoUser), std::pair(true, 0));
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    server.clearRecord();
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return ending.arrived() && expired.arrived(); }));
    EXPECT_EQ(ending.reply->fun_ret(), -3000015) << "the caller still gets its answer";
    EXPECT_EQ(expired.reply->fun_ret(), -3000002);

    // Anything the answers set going would show by the time a call made after them is answered.
    Outcome after;
    request.getAgentInfo("a1", after.onSuccess(), after.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return after.arrived(); }));
    EXPECT_EQ(logouts.count(), 0);
    EXPECT_TRUE(server.record("RefreshToken").isEmpty());
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(SignedIn, OtherCodesOnlyReachTheCaller)
{
    QSignalSpy logouts(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    server.fault("GetAgentList", {.funRet = -3000012});
    Outcome outcome;
    request.getAgentList({}, outcome.onSuccess(), outcome.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return outcome.arrived(); }));
    EXPECT_EQ(outcome.reply->fun_ret(), -3000012);
    EXPECT_EQ(logouts.count(), 0);
    EXPECT_TRUE(server.record("RefreshToken").isEmpty());
}

TEST_F(SignedIn, TransportFailuresAndGarbageGoToTheFailureCallback)
{
    server.fault("GetAgentList", {.garbage = true});
    server.fault("GetAgentInfo", {.httpStatus = 500});
    Outcome garbage, failed;
    request.getAgentList({}, garbage.onSuccess(), garbage.onFailure());
    request.getAgentInfo("a1", failed.onSuccess(), failed.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return garbage.arrived() && failed.arrived(); }));
    EXPECT_EQ(*garbage.failure, std::pair(-1, QStringLiteral("解析响应失败")));
    ASSERT_TRUE(failed.failure);
    EXPECT_GT(failed.failure->first, 0) << "Qt's error value, not -1";
}

TEST_F(SignedIn, DestroyingTheRequestDropsItsCallbacks)
{
    server.fault("GetAgentList", {.hold = true});
    bool called = false;
    {
        NyoPbRequest doomed;
        doomed.getAgentList(
            {}, [&](const Reply&) { called = true; }, [&](int, const QString&) { called = true; });
        server.waitFor("GetAgentList");
    }
    server.release();
    Outcome after;
    request.getAgentInfo("a1", after.onSuccess(), after.onFailure());
    ASSERT_TRUE(test::waitUntil([&] { return after.arrived(); }));
    EXPECT_FALSE(called);
}

}
