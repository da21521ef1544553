#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeOrder.h"
#include "game/BuddyPlayStatus.h"
#include "proto/commerce_proxy.pb.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>

using namespace nexo::qz;

namespace {

class EnergyOrder : public WithServer {
protected:
    void SetUp() override { signIn(); }

    /// Orders `count` coins of the server's energy goods and waits for the one answer: 0 when it
    /// succeeded, else the failure's code.
    std::optional<int> order(int count)
    {
        std::optional<int> outcome;
        EnergyExchangeOrder::place(
            commerce, "token_exchange", count, 8, {}, [&] { outcome = 0; },
            [&](int code, const QString&) { outcome = code; });
        if (!test::waitUntil([&] { return outcome.has_value(); }))
            return std::nullopt;
        return outcome;
    }

    QJsonObject wallet() { return server.control("wallet", {{"user", userId()}}); }

    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
};

}

TEST_F(EnergyOrder, AnOrderTakesTheCoinsAndARefusedOneTakesNothing)
{
    EXPECT_EQ(order(120), 0);
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
    const auto placed = server.record("CreateOrder");
    ASSERT_EQ(placed.size(), 1);
    const auto request = placed[0].as<e_commerce_proxy::CreateOrderReq>();
    EXPECT_EQ(request.order_info().goods_id(), "token_exchange");
    EXPECT_EQ(request.order_info().num(), 120);

    answerNext("CreateOrder", e_commerce_proxy::CreateOrderRsp(), 5001);
    EXPECT_EQ(order(60), 5001);
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
}
