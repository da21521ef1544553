/*
 * Checks how a RedDotService keeps its lit and unlit positions, announces their changes and
 * follows a server. The fixture pairs the service with a spy on its redDotUpdated signal; a case
 * sets dots directly through applyRedDot, or lets fetchRedDotInfo and markRead reach the fixture's
 * server. Canned answers and holds are queued before the call they are meant for, and the outcome
 * comes asynchronously, hence the waits. Cases about late replies hold a request at the server,
 * change the service's state and then release it.
 */
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "mailbox/RedDotService.h"
#include "proto/e_proxy.pb.h"

#include "support/server/Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

namespace {

using nexo::qz::common::RED_POS_HOME_MSG;
using nexo::qz::common::RED_POS_SITE_MSG;
using nexo::qz::common::RedDotPos;
using Emitted = std::vector<std::pair<int, bool>>;

// A position listed twice keeps its last value, since the reply's status is a map filled by
// assignment.
nexo::qz::e_proxy::GetRedDotInfoRsp dots(std::initializer_list<std::pair<int, bool>> states)
{
    nexo::qz::e_proxy::GetRedDotInfoRsp response;
    for (const auto& [pos, lit] : states)
        (*response.mutable_status())[pos] = lit;
    return response;
}

// The spy connects to the service as it is built, so the service has to be declared before it.
class RedDots : public WithServer {
protected:
    // Turns the recorded signals into pairs of position and lit, in the order they were sent.
    // Positions become plain numbers: 1 is RED_POS_SITE_MSG and 2 is RED_POS_HOME_MSG.
    Emitted emitted() const
    {
        Emitted found;
        for (const QList<QVariant>& arguments : spy)
            found.emplace_back(arguments.at(0).value<RedDotPos>(), arguments.at(1).toBool());
        return found;
    }

    RedDotService service;
    QSignalSpy spy{&service, &RedDotService::redDotUpdated};
};

}

TEST_F(RedDots, AnnouncesOnlyChanges)
{
    service.applyRedDot(RED_POS_SITE_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    EXPECT_EQ(emitted(), (Emitted{{1, true}}));
    EXPECT_TRUE(service.hasRedDot(RED_POS_SITE_MSG));
    // A position that was not applied has no state at all, which differs from one known to be out.
    EXPECT_FALSE(service.hasState(RED_POS_HOME_MSG));
}

TEST_F(RedDots, PuttingOutTheMailboxPutsOutTheHomeButton)
{
    service.applyRedDot(RED_POS_HOME_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    // Forgets the two lightings, so that the expected list holds just what putting out position 1
    // causes.
    spy.clear();
    service.applyRedDot(RED_POS_SITE_MSG, false);
    // Home is announced first, before the mailbox whose change put it out.
    EXPECT_EQ(emitted(), (Emitted{{2, false}, {1, false}}));
}

TEST_F(RedDots, AppliesAnAnswerInPositionOrderAndRelightsTheHomeDot)
{
    signIn();
    service.applyRedDot(RED_POS_HOME_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    spy.clear();
    answerNext("GetRedDotInfo", dots({{1, false}, {2, true}}));
    std::optional<RedDotService::States> answered;
    service.fetchRedDotInfo({RED_POS_SITE_MSG, RED_POS_HOME_MSG},
                            [&](const RedDotService::States& states) { answered = states; });
    ASSERT_TRUE(test::waitUntil([&] { return answered.has_value(); }));

    // Entry 1 puts out the mailbox and home with it; entry 2 then lights home again. Taken the
    // other way round, home would end up dark despite the answer.
    EXPECT_EQ(emitted(), (Emitted{{2, false}, {1, false}, {2, true}}));
    EXPECT_TRUE(service.hasRedDot(RED_POS_HOME_MSG));
    EXPECT_EQ(*answered, (RedDotService::States{{1, false}, {2, true}}));
    const auto request =
        server.record("GetRedDotInfo").front().as<nexo::qz::e_proxy::GetRedDotInfoReq>();
    EXPECT_EQ(request.pos_ids_size(), 2);
}

TEST_F(RedDots, FollowsTheServersDots)
{
    signIn();
    server.control("red_dot", {{"user", userId()}, {"position", 1}, {"shown", true}});
    bool answered = false;
    // An empty list of positions still brings back states for both: below, home is out but known.
    service.fetchRedDotInfo({}, [&](const RedDotService::States&) { answered = true; });
    ASSERT_TRUE(test::waitUntil([&] { return answered; }));
    EXPECT_TRUE(service.hasRedDot(RED_POS_SITE_MSG));
    EXPECT_FALSE(service.hasRedDot(RED_POS_HOME_MSG));
    EXPECT_TRUE(service.hasState(RED_POS_HOME_MSG));

    service.markRead(RED_POS_SITE_MSG);
    ASSERT_TRUE(test::waitUntil([&] { return !service.hasRedDot(RED_POS_SITE_MSG); }));
}

TEST_F(RedDots, DropsAnAnswerThatANewerFetchOutdated)
{
    signIn();
    int successes = 0;
    int errors = 0;
    const auto onSuccess = [&](const RedDotService::States&) { ++successes; };
    const auto onError = [&](int, const QString&) { ++errors; };
    // The hold takes one request, so the second fetch is answered while the first still waits.
    holdNext("GetRedDotInfo");
    service.fetchRedDotInfo({}, onSuccess, onError);
    // Makes sure the hold has caught the first fetch before the second is sent.
    server.waitFor("GetRedDotInfo");
    service.fetchRedDotInfo({}, onSuccess, onError);
    ASSERT_TRUE(test::waitUntil([&] { return successes == 1; }));
    // Capturing has to start before the release, or the line about the dropped reply could be
    // missed.
    testing_support::LogCapture log;
    server.release();
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("fetchRedDotInfo: drop stale reply") == 1; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(errors, 0);
}

TEST_F(RedDots, DropsEveryAnswerAfterALogoutButStillReportsAFailure)
{
    signIn();
    int successes = 0;
    int errors = 0;
    holdNext("GetRedDotInfo");
    // With true, the held request ends in an error once released, where the other gets a normal
    // answer.
    holdNext("GetRedDotInfo", true);
    service.fetchRedDotInfo({}, [&](const RedDotService::States&) { ++successes; });
    service.fetchRedDotInfo({}, {}, [&](int, const QString&) { ++errors; });
    // Both requests must be under way before clear(), since it is the replies to earlier requests
    // that it outdates.
    server.waitFor("GetRedDotInfo", 2);
    service.clear();
    testing_support::LogCapture log;
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return errors == 1; }));
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("fetchRedDotInfo: drop stale reply") == 1; }));
    EXPECT_EQ(successes, 0);
    // No position was known when clear() ran, so it had none to announce, and the dropped answer
    // lit nothing.
    EXPECT_TRUE(spy.isEmpty());
}

TEST_F(RedDots, TakesNeitherAFailedMethodNorAFailedGatewayForAnAnswer)
{
    signIn();
    // Whichever of funRet and ret is not zero reaches the error callback as its code: -7 from the
    // first, -2 from the second.
    const struct {
        int funRet;
        int ret;
        int code;
    } cases[] = {
        {-7, 0, -7},
        {0, -2, -2},
    };
    for (const auto& [funRet, ret, code] : cases) {
        answerNext("GetRedDotInfo", dots({{1, true}}), funRet, ret);
        std::optional<int> error;
        service.fetchRedDotInfo(
            {}, [](const RedDotService::States&) { ADD_FAILURE(); },
            [&](int failure, const QString&) { error = failure; });
        ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
        EXPECT_EQ(error, code);
        // The failed answer carried position 1 as lit, and none of it may be applied.
        EXPECT_FALSE(service.hasState(RED_POS_SITE_MSG));
    }
    // These bytes do not parse as a reply, which is reported as -1.
    answerNextWithBytes("GetRedDotInfo", "\xff\xff");
    std::optional<int> error;
    service.fetchRedDotInfo({}, {}, [&](int failure, const QString&) { error = failure; });
    ASSERT_TRUE(test::waitUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error, -1);
}

TEST_F(RedDots, PutsADotOutOnlyOnceTheServerConfirms)
{
    signIn();
    service.applyRedDot(RED_POS_HOME_MSG, true);
    const struct {
        int funRet;
        int ret;
    } refusals[] = {{3, 0}, {0, 3}};
    for (const auto& [funRet, ret] : refusals) {
        testing_support::LogCapture log;
        answerNextWithBytes("ReadRedDot", {}, funRet, ret);
        // A refusal by the server is logged without calling the error callback, unlike the failed
        // request further down.
        service.markRead(RED_POS_HOME_MSG, [](int, const QString&) { ADD_FAILURE(); });
        const int before = int(server.record("ReadRedDot").size());
        ASSERT_TRUE(test::waitUntil([&] { return server.record("ReadRedDot").size() > before; }));
        ASSERT_TRUE(test::waitUntil([&] { return log.count("markRead: business error") == 1; }));
        EXPECT_TRUE(service.hasRedDot(RED_POS_HOME_MSG));
    }
    holdNext("ReadRedDot", true);
    int errors = 0;
    service.markRead(RED_POS_HOME_MSG, [&](int, const QString&) { ++errors; });
    // The third request, counting the two refused ones.
    server.waitFor("ReadRedDot", 3);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return errors == 1; }));
    EXPECT_TRUE(service.hasRedDot(RED_POS_HOME_MSG));

    service.markRead(RED_POS_HOME_MSG);
    ASSERT_TRUE(test::waitUntil([&] { return !service.hasRedDot(RED_POS_HOME_MSG); }));
    EXPECT_EQ(server.record("ReadRedDot").back().as<nexo::qz::e_proxy::ReadRedDotReq>().pos_id(),
              RED_POS_HOME_MSG);
}

TEST_F(RedDots, ClearAnnouncesEveryKnownPositionAsOut)
{
    // Position 0 starts out unlit, yet applying it makes it known, so clear() announces it too,
    // first in position order.
    service.applyRedDot(0, false);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    service.applyRedDot(RED_POS_HOME_MSG, true);
    spy.clear();
    service.clear();
    EXPECT_EQ(emitted(), (Emitted{{0, false}, {1, false}, {2, false}}));
    for (const RedDotPos pos : {RedDotPos(0), RED_POS_SITE_MSG, RED_POS_HOME_MSG})
        EXPECT_FALSE(service.hasState(pos));
}

TEST_F(RedDots, AReadMarkConfirmedAfterALogoutLeavesTheNextUsersDotAlight)
{
    signIn();
    holdNext("ReadRedDot");
    service.markRead(RED_POS_SITE_MSG);
    server.waitFor("ReadRedDot");
    // The first user's read mark is still held here, which is what makes its confirmation
    // outdated.
    service.clear();
    signOut();
    signIn(test::kOtherDemoUser);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    // Home is lit as well because putting out the mailbox would take it along.
    service.applyRedDot(RED_POS_HOME_MSG, true);

    testing_support::LogCapture log;
    server.release();
    // Ends on either outcome, so a dot wrongly put out fails the checks below at once instead of
    // running into the timeout.
    ASSERT_TRUE(test::waitUntil([&] {
        return log.count("markRead: drop reply") == 1 || !service.hasRedDot(RED_POS_SITE_MSG);
    }));
    EXPECT_TRUE(service.hasRedDot(RED_POS_SITE_MSG));
    EXPECT_TRUE(service.hasRedDot(RED_POS_HOME_MSG));
}
