/*
 * Checks which red dot changes the service announces and which server answers it accepts. The
 * tests change dots directly or through a recorded request that they answer by hand, then compare
 * the emitted signals in order with the expected list. In those lists 1 is the mailbox and 2 the
 * home button. The service is a singleton that the fixture does not reset, so the tests expect to
 * start with no dot known.
 */
#include "FakeServer.h"

#include "mailbox/RedDotService.h"
#include "proto/e_proxy.pb.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <utility>

namespace {

using nexo::qz::common::RED_POS_HOME_MSG;
using nexo::qz::common::RED_POS_SITE_MSG;
using nexo::qz::common::RedDotPos;
using Emitted = std::vector<std::pair<int, bool>>;

// Serialises an answer with the given states. Protobuf promises no order for map entries on the
// wire, so the order of the signals is up to the service.
std::string dots(std::initializer_list<std::pair<int, bool>> states)
{
    nexo::qz::e_proxy::GetRedDotInfoRsp response;
    for (const auto& [pos, lit] : states)
        (*response.mutable_status())[pos] = lit;
    return response.SerializeAsString();
}

class RedDots : public testing::Test {
protected:
    // Turns the recorded signals into position and state pairs, oldest first, so that one
    // comparison covers content, number and order.
    Emitted emitted() const
    {
        Emitted found;
        for (const QList<QVariant>& arguments : spy)
            found.emplace_back(arguments.at(0).value<RedDotPos>(), arguments.at(1).toBool());
        return found;
    }

    // Has to stay above the spy: members are initialised in the order of declaration, and the spy
    // connects to this object.
    RedDotService& service = RedDotService::instance();
    QSignalSpy spy{&service, &RedDotService::redDotUpdated};
};

}

// Setting the same state twice gives one signal. Lighting the mailbox leaves the home button
// unknown, so the link between the two does not work in this direction.
TEST_F(RedDots, AnnouncesOnlyChanges)
{
    service.applyRedDot(RED_POS_SITE_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    EXPECT_EQ(emitted(), (Emitted{{1, true}}));
    EXPECT_TRUE(service.hasRedDot(RED_POS_SITE_MSG));
    EXPECT_FALSE(service.hasState(RED_POS_HOME_MSG));
}

// One call gives two signals, the home button's first and the mailbox's second.
TEST_F(RedDots, PuttingOutTheMailboxPutsOutTheHomeButton)
{
    service.applyRedDot(RED_POS_HOME_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    spy.clear();
    service.applyRedDot(RED_POS_SITE_MSG, false);
    EXPECT_EQ(emitted(), (Emitted{{2, false}, {1, false}}));
}

// Position 1 is applied first: it goes out and takes 2 with it, which gives {2, false} and {1,
// false}. Then the answer's own value for 2 lights it again with {2, true}. In the opposite order
// the home dot would end up dark although the server says it is lit.
TEST_F(RedDots, AppliesAnAnswerInPositionOrderAndRelightsTheHomeDot)
{
    service.applyRedDot(RED_POS_HOME_MSG, true);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    spy.clear();
    std::optional<RedDotService::States> answered;
    service.fetchRedDotInfo({RED_POS_SITE_MSG, RED_POS_HOME_MSG},
                            [&](const RedDotService::States& states) { answered = states; });
    auto call = fake_server::take("GetRedDotInfo");
    EXPECT_EQ(fake_server::requestOf<nexo::qz::e_proxy::GetRedDotInfoReq>(call).pos_ids_size(), 2);
    fake_server::answer(call, dots({{1, false}, {2, true}}));

    EXPECT_EQ(emitted(), (Emitted{{2, false}, {1, false}, {2, true}}));
    EXPECT_TRUE(service.hasRedDot(RED_POS_HOME_MSG));
    ASSERT_TRUE(answered);
    // The callback gets the states as the server sent them, without the step in between.
    EXPECT_EQ(*answered, (RedDotService::States{{1, false}, {2, true}}));
}

// Each fetch makes the one before it outdated, and clear() does the same to a fetch still under
// way. An outdated answer changes no dot and does not reach the success callback.
TEST_F(RedDots, DropsAnAnswerThatANewerFetchOrALogoutOutdated)
{
    int errors = 0;
    int successes = 0;
    const auto onSuccess = [&](const RedDotService::States&) { ++successes; };
    const auto onError = [&](int, const QString&) { ++errors; };
    service.fetchRedDotInfo({}, onSuccess, onError);
    auto older = fake_server::take("GetRedDotInfo");
    service.fetchRedDotInfo({}, onSuccess, onError);
    auto newer = fake_server::take("GetRedDotInfo");

    fake_server::answer(older, dots({{1, true}}));
    EXPECT_EQ(successes, 0);
    EXPECT_FALSE(service.hasState(RED_POS_SITE_MSG));
    // A failure of the older request is still reported, even though its answer was dropped.
    fake_server::fail(older, 5, "reset");
    EXPECT_EQ(errors, 1);

    service.clear();
    fake_server::answer(newer, dots({{1, true}}));
    EXPECT_EQ(successes, 0);
    // Nothing was known when clear() ran, so it had nothing to announce either.
    EXPECT_TRUE(spy.isEmpty());
}

// The error callback gets whichever of the two results is not 0. The answers carry a lit dot on
// purpose: had the service read them in spite of the error, the position would be known.
TEST_F(RedDots, TakesNeitherAFailedMethodNorAFailedGatewayForAnAnswer)
{
    const struct {
        int funRet;
        int ret;
        int code;
    } cases[] = {
        {-7, 0, -7},
        {0, -2, -2},
    };
    for (const auto& [funRet, ret, code] : cases) {
        std::optional<int> error;
        service.fetchRedDotInfo(
            {}, [](const RedDotService::States&) { ADD_FAILURE(); },
            [&](int failure, const QString&) { error = failure; });
        auto call = fake_server::take("GetRedDotInfo");
        fake_server::answer(call, dots({{1, true}}), funRet, ret, "no");
        EXPECT_EQ(error, code);
        EXPECT_FALSE(service.hasState(RED_POS_SITE_MSG));
    }
    std::optional<int> error;
    service.fetchRedDotInfo({}, {}, [&](int failure, const QString&) { error = failure; });
    auto call = fake_server::take("GetRedDotInfo");
    // Both results are 0 here, but the bytes are not a readable message, which is reported as -1.
    fake_server::answer(call, "\xff\xff");
    EXPECT_EQ(error, -1);
}

// The dot stays lit while the request is under way and after a refusal from either the method or
// the gateway. The cases share one dot, so the successful one has to come last.
TEST_F(RedDots, PutsADotOutOnlyOnceTheServerConfirms)
{
    service.applyRedDot(RED_POS_HOME_MSG, true);
    const struct {
        int funRet;
        int ret;
        bool lit;
    } cases[] = {
        {3, 0, true},
        {0, 3, true},
        {0, 0, false},
    };
    for (const auto& [funRet, ret, lit] : cases) {
        service.markRead(RED_POS_HOME_MSG, [](int, const QString&) { ADD_FAILURE(); });
        auto call = fake_server::take("ReadRedDot");
        EXPECT_EQ(fake_server::requestOf<nexo::qz::e_proxy::ReadRedDotReq>(call).pos_id(),
                  RED_POS_HOME_MSG);
        fake_server::answer(call, {}, funRet, ret);
        EXPECT_EQ(service.hasRedDot(RED_POS_HOME_MSG), lit);
    }
    int errors = 0;
    // The dot is already out by now, yet marking it read still sends a request, and its failure
    // reaches the callback.
    service.markRead(RED_POS_HOME_MSG, [&](int, const QString&) { ++errors; });
    auto call = fake_server::take("ReadRedDot");
    fake_server::fail(call, 99, "offline");
    EXPECT_EQ(errors, 1);
}

// Known means that a state was recorded, not that the dot is lit. Position 0 is recorded as out
// and is still announced, and the signals come in ascending order.
TEST_F(RedDots, ClearAnnouncesEveryKnownPositionAsOut)
{
    service.applyRedDot(0, false);
    service.applyRedDot(RED_POS_SITE_MSG, true);
    service.applyRedDot(RED_POS_HOME_MSG, true);
    spy.clear();
    service.clear();
    EXPECT_EQ(emitted(), (Emitted{{0, false}, {1, false}, {2, false}}));
    // After clearing, the positions are unknown again instead of known and out.
    for (const RedDotPos pos : {RedDotPos(0), RED_POS_SITE_MSG, RED_POS_HOME_MSG})
        EXPECT_FALSE(service.hasState(pos));
}
