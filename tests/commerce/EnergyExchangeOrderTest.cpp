/*
 * Places energy orders at the server at two levels: the bare order with a success and a failure
 * callback, and the checkout, which adds a panel that may be destroyed before the answer comes.
 * The wallet and the recorded requests show what reached the server, while callback counters and
 * captured log lines show what the caller was told. A checkout always settles once, but reports an
 * outcome only to a panel that still exists.
 */
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeCheckout.h"
#include "commerce/views/EnergyExchangeOrder.h"
#include "game/BuddyPlayStatus.h"
#include "proto/commerce_proxy.pb.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace nexo::qz;

namespace {

class EnergyOrder : public WithServer {
protected:
    void SetUp() override { signIn(); }

    /// Orders `count` coins of the server's energy goods and waits for the one answer: 0 when it
    /// succeeded, else the failure's code.
    std::optional<int> order(int count)
    {
        // Empty means that no answer has come yet, which keeps a time-out apart from the 0 of a
        // success.
        std::optional<int> outcome;
        EnergyExchangeOrder::place(
            commerce, "token_exchange", count, 8, {}, [&] { outcome = 0; },
            [&](int code, const QString&) { outcome = code; });
        if (!test::waitUntil([&] { return outcome.has_value(); }))
            return std::nullopt;
        return outcome;
    }

    QJsonObject wallet() { return server.control("wallet", {{"user", userId()}}); }

    // Has to come before the service, because members are initialised in the order of their
    // declaration and the service takes this one.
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

    // The refusal applies to the next order only and stands in for the server's own handling, so
    // the 60 coins are not taken from the 380 left.
    answerNext("CreateOrder", e_commerce_proxy::CreateOrderRsp(), 5001);
    // The server's code reaches the failure callback unchanged.
    EXPECT_EQ(order(60), 5001);
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
}

TEST_F(EnergyOrder, ACheckoutTellsALivingPanelItsOutcomeAndOnlySettlesForOneThatIsGone)
{
    testing_support::LogCapture log;
    // An empty failed list means that the callback never ran; true means that the user should be
    // told and false that it should pass silently, as when the pay page was closed. Counts differ
    // from row to row, so each expected log line is unique although one capture serves the whole
    // loop.
    const struct {
        const char* name;
        QString goods;
        int count;
        std::optional<int> refusal;
        bool panelGone;
        int succeeded;
        std::vector<bool> failed;
        const char* logged;
    } cases[] = {
        {"ordered",
         "token_exchange",
         120,
         std::nullopt,
         false,
         1,
         {},
         "兑换下单成功 goodsId=token_exchange num=120"},
        {"ordered for a closed panel",
         "token_exchange",
         60,
         std::nullopt,
         true,
         0,
         {},
         "兑换下单成功但弹窗已销毁 goodsId=token_exchange num=60"},
        {"refused",
         "token_exchange",
         30,
         5001,
         false,
         0,
         {true},
         "兑换下单失败 goodsId=token_exchange num=30 code=5001"},
        {"pay page closed",
         "token_exchange",
         20,
         EnergyExchangeOrder::kPayClosedCode,
         false,
         0,
         {false},
         "兑换下单失败 goodsId=token_exchange num=20 code=-9001"},
        {"refused for a closed panel", "token_exchange", 10, 5001, true, 0, {}, nullptr},
        {"no goods", QString(), 10, std::nullopt, false, 0, {true}, "兑换下单失败: goodsId 为空"},
    };
    for (const auto& c : cases) {
        if (c.refusal)
            answerNext("CreateOrder", e_commerce_proxy::CreateOrderRsp(), *c.refusal);
        // The record grows through the loop, so each row compares with the number of orders before
        // it.
        const auto orders = server.record("CreateOrder").size();
        int settled = 0;
        int succeeded = 0;
        std::vector<bool> failed;
        // A bare QObject is enough, since the checkout cares only whether its panel still exists.
        auto panel = std::make_unique<QObject>();
        EnergyExchangeCheckout::submit(
            commerce, panel.get(), c.goods, c.count, 8, {},
            {[&] { ++settled; }, [&] { ++succeeded; }, [&](bool tell) { failed.push_back(tell); }});
        // Destroyed after the order was submitted but before the loop runs events, so the answer
        // finds no panel.
        if (c.panelGone)
            panel.reset();
        ASSERT_TRUE(test::waitUntil([&] { return settled > 0; })) << c.name;
        EXPECT_EQ(settled, 1) << c.name;
        EXPECT_EQ(succeeded, c.succeeded) << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.name;
        }
        // A missing goods id must stop the checkout before it sends anything; all other rows add
        // one request, even when refused or when the panel is gone.
        EXPECT_EQ(server.record("CreateOrder").size(), orders + (c.goods.isEmpty() ? 0 : 1))
            << c.name;
    }
    // An order for a closed panel that fails is not logged as its failure.
    EXPECT_EQ(log.count("兑换下单失败 goodsId=token_exchange num=10"), 0);
}
