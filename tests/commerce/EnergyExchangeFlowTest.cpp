/*
 * Runs the exchange flow against the test server without opening a dialog: it follows the coin
 * balance, loads the page's goods, turns a selection into an order and submits it. Signal spies
 * catch what the flow tells, and the server's record of calls shows what was asked for. Each case
 * has a commerce service of its own that knows no coins at first, and flows built on the same
 * service share what it learns.
 */
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeFlow.h"
#include "commerce/views/EnergyExchangeSelection.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "proto/commerce_proxy.pb.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

using namespace nexo::qz;

namespace {

class EnergyFlow : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        // The user's page starts without cached answers.
        UserConfig::setEnergyExchangeGoodsCache({});
        UserConfig::setEnergyExchangeRatiosCache({});
    }

    /// Loads the flow's page and waits until the service answered both fetches.
    static bool loaded(EnergyExchangeFlow& flow)
    {
        // The spy is attached before load(), so a signal sent from within the call is not missed.
        // The caches are empty here, so the first ready stands for the server's answers; a page
        // without goods still makes the result false.
        QSignalSpy ready(&flow.page(), &EnergyExchangePage::ready);
        flow.page().load();
        return test::waitUntil([&] { return !ready.isEmpty(); }) && flow.page().hasGoods();
    }

    /// The last coins `coins` told, or -1.
    static qint64 last(const QSignalSpy& coins)
    {
        // No real balance is negative, so a wait that compares with an expected amount simply goes
        // on while nothing has been told.
        return coins.isEmpty() ? -1 : coins.last().at(0).toLongLong();
    }

    qsizetype coinAsks() { return server.record("GetPrivilegeInfos").size(); }

    // Declared before the service, which is constructed from it, and therefore also destroyed
    // after it.
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
};

}

TEST_F(EnergyFlow, TheCoinsAreToldAtOnceWhenKnownThenAtEachUpdateAndAskedAgain)
{
    EnergyExchangeFlow first(commerce, 8);
    QSignalSpy firstCoins(&first, &EnergyExchangeFlow::coinsChanged);
    first.followCoins();
    EXPECT_TRUE(firstCoins.isEmpty()) << "the service knows no coins yet";
    ASSERT_TRUE(test::waitUntil([&] { return last(firstCoins) == 500; }));
    EXPECT_EQ(coinAsks(), 1);

    EnergyExchangeFlow second(commerce, 8);
    QSignalSpy secondCoins(&second, &EnergyExchangeFlow::coinsChanged);
    second.followCoins();
    // Counted without any wait: the known coins have to be told from within followCoins(), before
    // a new request can be answered.
    ASSERT_EQ(secondCoins.count(), 1) << "what the service knows is told before it answers again";
    EXPECT_EQ(last(secondCoins), 500);
    // The second request goes out although the coins were already known, but it reaches the server
    // later and has to be waited for.
    EXPECT_TRUE(test::waitUntil([&] { return coinAsks() == 2; }));
}

TEST_F(EnergyFlow, AnExchangeOrdersTheSelectionOfTheFirstGoodsAndOnlyASuccessAsksForTheCoins)
{
    EnergyExchangeFlow flow(commerce, 8);
    QSignalSpy coins(&flow, &EnergyExchangeFlow::coinsChanged);
    QSignalSpy exchanged(&flow, &EnergyExchangeFlow::exchanged);
    QSignalSpy failed(&flow, &EnergyExchangeFlow::exchangeFailed);
    flow.followCoins();
    ASSERT_TRUE(loaded(flow));
    ASSERT_TRUE(test::waitUntil([&] { return last(coins) == 500; }));

    EnergyExchangeSelection selection;
    selection.setBalance(500);
    selection.setGoods(flow.page().goods().first());
    selection.setCount(120);
    const EnergyExchangeFlow::Exchange exchange = flow.exchangeOf(selection);
    EXPECT_EQ(exchange.goodsId, "token_exchange");
    EXPECT_EQ(exchange.count, 120);
    EXPECT_EQ(exchange.energy, selection.energy());

    QStringList heard;
    // Both the signal and the settled callback write to one list, so their order can be checked:
    // settled comes first, and a refusal brings nothing after it.
    QObject::connect(&flow, &EnergyExchangeFlow::exchanged, &flow, [&] { heard << "exchanged"; });
    // Taken after the balance has arrived, so the request made by followCoins() is not counted
    // among those caused by the orders.
    const qsizetype asked = coinAsks();
    answerNext("CreateOrder", e_commerce_proxy::CreateOrderRsp(), 5001);
    flow.submit(exchange, {}, [&] { heard << "settled"; });
    ASSERT_TRUE(test::waitUntil([&] { return !failed.isEmpty(); }));
    EXPECT_TRUE(failed.at(0).at(0).toBool()) << "a refusal is news to the user";
    EXPECT_EQ(heard, QStringList({"settled"}));

    flow.submit(exchange, {}, [&] { heard << "settled"; });
    // Reaching 380, which is 500 - 120, takes both a successful order and a new fetch of the
    // coins, so everything to be heard has been heard by then.
    ASSERT_TRUE(test::waitUntil([&] { return last(coins) == 380; }));
    EXPECT_EQ(heard, QStringList({"settled", "settled", "exchanged"}));
    EXPECT_EQ(exchanged.count(), 1);
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(coinAsks(), asked + 1) << "the refused order asked for no coins";
    const auto orders = server.record("CreateOrder");
    ASSERT_EQ(orders.size(), 2);
    // The refused order is recorded too, as the first entry; the second is the accepted one.
    const auto request = orders[1].as<e_commerce_proxy::CreateOrderReq>();
    EXPECT_EQ(request.order_info().goods_id(), "token_exchange");
    EXPECT_EQ(request.order_info().num(), 120);
}

TEST_F(EnergyFlow, WithoutGoodsAnExchangeFailsAtOnceAndReachesNoServer)
{
    EnergyExchangeFlow flow(commerce, 8);
    QSignalSpy failed(&flow, &EnergyExchangeFlow::exchangeFailed);
    EnergyExchangeSelection selection;
    selection.setBalance(500);
    selection.setCount(60);
    // No goods were given to the selection, so the exchange carries a count but an empty goods id.
    const EnergyExchangeFlow::Exchange exchange = flow.exchangeOf(selection);
    EXPECT_TRUE(exchange.goodsId.isEmpty());

    int settled = 0;
    flow.submit(exchange, {}, [&] { ++settled; });
    // Checked right after submit() with no wait: without a goods id the flow settles and reports
    // the failure before the call returns.
    EXPECT_EQ(settled, 1);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(0).toBool());
    EXPECT_TRUE(server.record("CreateOrder").isEmpty());
}
