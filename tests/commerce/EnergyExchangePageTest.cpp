/*
 * Follows the exchange page through its loads: what it draws from the caches, when it signals
 * loading and ready, and how it treats refused, empty or late answers. A load sends two fetches,
 * for goods and for consume ratios, and ends with one ready after both; the first load of a page
 * may send an earlier ready for cached content. Answers are stored in the user's config, so a
 * later page can start from what an earlier one fetched.
 */
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangePage.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "proto/commerce_proxy.pb.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nexo::qz;

namespace {

class EnergyPage : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        // The user's page starts without cached answers.
        UserConfig::setEnergyExchangeGoodsCache({});
        UserConfig::setEnergyExchangeRatiosCache({});
    }

    /// Loads `page` and waits until the service answered both fetches.
    static bool loadAnswered(EnergyExchangePage& page)
    {
        QSignalSpy ready(&page, &EnergyExchangePage::ready);
        page.load();
        // A ready sent from within load() comes from the caches, so it is counted first and the
        // wait asks for one more, which only the server's answers can bring.
        const qsizetype fromCache = ready.count();
        return test::waitUntil([&] { return ready.count() > fromCache; });
    }

    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
};

}

TEST_F(EnergyPage, TheFirstLoadDrawsTheCacheAtOnceAndEveryLoadEndsOnceAfterBothAnswers)
{
    {
        EnergyExchangePage fresh(commerce);
        QSignalSpy loading(&fresh, &EnergyExchangePage::loading);
        QSignalSpy ready(&fresh, &EnergyExchangePage::ready);
        fresh.load();
        ASSERT_EQ(loading.count(), 1);
        // The argument tells whether cached content is already on show; here the caches are empty.
        EXPECT_FALSE(loading.at(0).at(0).toBool());
        EXPECT_EQ(ready.count(), 0);
        ASSERT_TRUE(test::waitUntil([&] { return ready.count() == 1; }));
        EXPECT_FALSE(fresh.failed());
        EXPECT_TRUE(fresh.hasGoods());
        EXPECT_TRUE(fresh.hasRules());
        ASSERT_FALSE(fresh.goods().isEmpty());
        EXPECT_FALSE(fresh.goods().first().goodsId.isEmpty());
    }

    // The answers went to the caches: a new page draws them before it asks.
    EnergyExchangePage cached(commerce);
    QSignalSpy loading(&cached, &EnergyExchangePage::loading);
    QSignalSpy ready(&cached, &EnergyExchangePage::ready);
    cached.load();
    // Counted with no wait in between, so this ready was sent during load() from the stored
    // answers. The second one follows from the server.
    EXPECT_EQ(ready.count(), 1);
    ASSERT_EQ(loading.count(), 1);
    EXPECT_TRUE(loading.at(0).at(0).toBool());
    EXPECT_TRUE(cached.hasGoods());
    EXPECT_TRUE(cached.hasRules());
    ASSERT_TRUE(test::waitUntil([&] { return ready.count() == 2; }));

    // Only the first load draws from the caches.
    cached.load();
    ASSERT_EQ(loading.count(), 2);
    EXPECT_FALSE(loading.at(1).at(0).toBool());
    EXPECT_EQ(ready.count(), 2);
    // The new load clears the page's readiness at once, even though the earlier goods had been
    // accepted.
    EXPECT_FALSE(cached.hasGoods());
    EXPECT_TRUE(test::waitUntil([&] { return ready.count() == 3; }));
}

TEST_F(EnergyPage, ARefusedGoodsFetchFailsTheLoadAndEmptyRulesAreNone)
{
    EnergyExchangePage page(commerce);
    ASSERT_TRUE(loadAnswered(page));
    const QString goodsId = page.goods().first().goodsId;

    answerNext("GetGoods", e_commerce_proxy::GetGoodsRsp(), -4100003);
    // Both answers are prepared before one load: the goods are refused, while the ratios succeed
    // with nothing in them. That leaves the page without rules, but it is the goods that make the
    // load fail.
    answerNext("GetConsumeRatios", e_commerce_proxy::GetConsumeRatiosRsp());
    ASSERT_TRUE(loadAnswered(page));
    EXPECT_TRUE(page.failed());
    EXPECT_FALSE(page.hasGoods());
    EXPECT_FALSE(page.hasRules());
    // What the last good answer brought stays until another replaces it.
    ASSERT_FALSE(page.goods().isEmpty());
    EXPECT_EQ(page.goods().first().goodsId, goodsId);

    // Goods without any goods fail the load as well.
    answerNext("GetGoods", e_commerce_proxy::GetGoodsRsp());
    ASSERT_TRUE(loadAnswered(page));
    // The fetch itself succeeded here, so an empty goods list has to be treated as a failure in
    // its own right.
    EXPECT_TRUE(page.failed());

    // With no prepared answers left the server replies normally, and the page must drop the
    // failure of the load before.
    ASSERT_TRUE(loadAnswered(page));
    EXPECT_FALSE(page.failed());
    EXPECT_TRUE(page.hasGoods());
    EXPECT_TRUE(page.hasRules());
}

TEST_F(EnergyPage, TheAnswersOfAnEarlierLoadAreDropped)
{
    EnergyExchangePage page(commerce);
    QSignalSpy ready(&page, &EnergyExchangePage::ready);
    holdNext("GetGoods");
    page.load();
    // Makes sure that the held request is the first load's. Otherwise the second load could be the
    // one to get stuck.
    server.waitFor("GetGoods");
    page.load();
    // The second load's answers end it while the first load's goods are still held.
    ASSERT_TRUE(test::waitUntil([&] { return ready.count() == 1; }));
    EXPECT_TRUE(page.hasGoods());

    // Starts only after the second load has ended, so the log holds nothing but what the late
    // answer causes.
    testing_support::LogCapture log;
    server.release();
    // The first message shows that the held answer did arrive. The second, which differs only in
    // its punctuation and the goods that follow, must be absent, as must another ready: the page
    // ignored the answer.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("fetchTokenGoods: 成功") == 1; }));
    EXPECT_EQ(log.count("fetchTokenGoods 成功: goods="), 0);
    EXPECT_EQ(ready.count(), 1);
}
