/*
 * Tests CommerceService against the test server: signing, balances, orders, goods, records,
 * banners, reports and the heartbeat. The service works with callbacks, so a case starts a
 * request, lets the event loop run until a flag is set and then compares the result with what the
 * server recorded or holds. Answers can be held, replaced or made to fail, which is how the cases
 * force late replies, refusals and retries. Cases that install a payment or a page session source
 * take it out again, since the callbacks are kept in the service.
 */
#include "CaseCommerce.h"
#include "support/BetweenTests.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommercePushes.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "net/NyoPbRequest.h"
#include "net/PushRouter.h"
#include "net/UserSession.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace nexo::qz;

namespace {

constexpr int kPatienceMs = 10000;

CommerceService* service()
{
    return &test::caseCommerce();
}

// The service lives as long as the process: each case starts with no membership state known.
const test::BetweenTests freshPrivileges{[] { service()->clearPrivilegeInfos(); }};

class Commerce : public WithServer {
protected:
    /// The service outlives the case: each starts without a cashier and without a wallet.
    Commerce() { service()->setCashPayStarter({}); }
    // Leaves no balances behind, whichever way the case ended.
    ~Commerce() override { service()->clearPrivilegeInfos(); }

    // The default user is looked up at each call, so the wallet is that of whoever is signed in
    // then.
    QJsonObject wallet(const QString& user = userId())
    {
        return server.control("wallet", {{"user", user}});
    }

    /// Fetches the privileges and waits for the answer.
    commerce::PrivilegeInfos fetchInfos()
    {
        // done is set by success and failure alike, so a refused fetch ends the wait at once.
        bool done = false;
        commerce::PrivilegeInfos infos;
        service()->fetchPrivilegeInfos(
            [&](const commerce::PrivilegeInfos& got) {
                infos = got;
                done = true;
            },
            [&](int code, const QString& message) {
                // Reports the failure without leaving the test; the caller then gets a
                // default-constructed value.
                ADD_FAILURE() << code << " " << message.toStdString();
                done = true;
            });
        // A fatal assertion returns without a value, which this function may not do. Inside the
        // lambda it compiles, and a timeout leaves only the lambda.
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs)); }();
        return infos;
    }

    /// Places an order and waits; the code is 0 on success.
    int order(const QString& goodsId, int num)
    {
        // Success leaves the result at 0; only the failure callback writes a code into it.
        bool done = false;
        int result = 0;
        service()->createOrder(
            goodsId, num, "", CommerceService::buildOrderAttach(), [&] { done = true; },
            [&](int code, const QString&) {
                result = code;
                done = true;
            });
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs)); }();
        return result;
    }
};

}

TEST(CommerceSigning, SignsTheTemplateAndThePairsAsTheyStand)
{
    // A fixed nonce and time make the text and its signature repeatable.
    const QString nonce(32, 'A');
    const QString energyGoods = CommerceService::signText(
        "0123456789abcdef0123456789abcdef", 1700000000, nonce, "u1", "&scene=1&goods_type=2");
    // The pairs are appended as given, right after the user id, and keep their own leading
    // ampersand.
    EXPECT_EQ(energyGoods, "secret_id=0123456789abcdef0123456789abcdef&timestamp=1700000000&nonce="
                               + nonce + "&user_id=u1&scene=1&goods_type=2");
    // A fixed value pins the text down to the byte: a field moved or renamed in the template would
    // give another signature.
    EXPECT_EQ(CommerceService::signatureOf(energyGoods), "a7cf58a92f70d02bd7780e96b1f27e7b");

    // Values that look like markers or fields are signed unchanged.
    const struct {
        QString pairs;
    } cases[] = {
        {"&goods_id=a%1b&agent_id=x"}, {"&session_id=%NONCE%&agent_id=%USER_ID%"}, {"&scenes="}};
    // A value such as a%1b would be damaged if the pairs went through QString::arg, and %NONCE% if
    // markers were replaced after the pairs are in. The last case only begins like the known field
    // scene.
    for (const auto& one : cases) {
        const QString text = CommerceService::signText("s", 1, "n", "", one.pairs);
        // With an empty user the pairs follow the equals sign directly.
        EXPECT_EQ(text, "secret_id=s&timestamp=1&nonce=n&user_id=" + one.pairs);
    }
}

TEST(CommerceSigning, MakesFreshNoncesOfTheAlphabet)
{
    // 64 characters, letters of both cases, digits, underscore and hyphen.
    const QString alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString nonce = CommerceService::makeNonce();
        ASSERT_EQ(nonce.size(), 32);
        for (const QChar c : nonce)
            EXPECT_TRUE(alphabet.contains(c)) << nonce.toStdString();
        seen.insert(nonce);
    }
    // A set drops duplicates, so 50 entries mean that no nonce came twice.
    EXPECT_EQ(seen.size(), 50u);
}

TEST_F(Commerce, TheServerTakesTheSignedRequestAndRefusesAForgedOne)
{
    signIn();
    const commerce::PrivilegeInfos infos = fetchInfos();
    // The demo user's starting wallet.
    EXPECT_EQ(infos.coinBalance, 500);
    EXPECT_EQ(infos.tokenBalance, 200);
    EXPECT_TRUE(service()->hasPrivilegeInfos());
    const QList<test::Arrival> arrivals = server.record("GetPrivilegeInfos");
    ASSERT_EQ(arrivals.size(), 1);
    const auto request = arrivals[0].as<e_commerce_proxy::GetPrivilegeInfosReq>();
    EXPECT_EQ(request.sign_info().secret_id(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(request.sign_info().nonce().size(), 32u);

    // The same block with another user's pairs does not check.
    NyoPbRequest raw;
    // Signed for a scene pair that this request does not carry, so the server computes another
    // signature.
    common::SignInfo forged = CommerceService::makeSignInfo("&scene=2");
    int code = 0;
    bool done = false;
    raw.getPrivilegeInfos(
        forged,
        [&](const e_connect_server::Reply& reply) {
            // A refusal may come as a reply with a code or through the failure callback; both end
            // up in the same variable.
            code = reply.fun_ret();
            done = true;
        },
        [&](int failure, const QString&) {
            code = failure;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    EXPECT_NE(code, 0);
    // A request refused for its signature must not sign the user out.
    EXPECT_TRUE(UserSession::instance().isLoggedIn());
}

TEST_F(Commerce, TwentyEnsureCallsMakeOneRequestAndAllAreAnswered)
{
    signIn();
    // Drops whatever signing in has requested, so that the count below starts from nothing.
    server.clearRecord();
    int answered = 0;
    // The calls follow each other without the event loop running, so the later ones find the first
    // request still open and join it.
    for (int i = 0; i < 20; ++i)
        service()->ensureFetchPrivilegeInfos(
            [&](const commerce::PrivilegeInfos& infos) { answered += infos.coinBalance == 500; },
            [](int, const QString&) { ADD_FAILURE(); });
    // Each callback adds one only if it sees 500 coins, so 20 means that all were called with the
    // right balance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 20; }, kPatienceMs));
    EXPECT_EQ(server.record("GetPrivilegeInfos").size(), 1);
}

TEST_F(Commerce, ALaterFetchSupersedesAnEnsureAttemptWithoutStrandingIt)
{
    signIn();
    holdNext("GetPrivilegeInfos");
    bool ensured = false;
    service()->ensureFetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { ensured = true; },
                                         {});
    // The first request must have reached the server before the second is sent, or the held answer
    // could belong to the wrong one.
    server.waitFor("GetPrivilegeInfos");
    bool fresh = false;
    service()->fetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { fresh = true; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh; }, kPatienceMs));
    // The newer answer also serves the callbacks that waited on the older request.
    EXPECT_TRUE(ensured);
    // Starts capturing before the release, so the line about the dropped answer cannot slip by.
    testing_support::LogCapture log;
    server.release();
    // The held answer arrives last but is older, and must not overwrite the newer state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("drop stale") == 1; }, kPatienceMs));

    // A second loop starts afresh rather than waiting on the first.
    bool again = false;
    service()->ensureFetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { again = true; },
                                         {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return again; }, kPatienceMs));
}

TEST_F(Commerce, LogoutDropsTheStateAndWhatWasWaitingForIt)
{
    signIn();
    fetchInfos();
    holdNext("GetPrivilegeInfos");
    int calls = 0;
    // Both callbacks count, so a failure report after the logout would be noticed too.
    service()->ensureFetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { ++calls; },
                                         [&](int, const QString&) { ++calls; });
    // The second request, since fetchInfos has already made one.
    server.waitFor("GetPrivilegeInfos", 2);
    service()->clearPrivilegeInfos();
    EXPECT_FALSE(service()->hasPrivilegeInfos());
    EXPECT_EQ(service()->privilegeInfos().coinBalance, 0);
    server.release();

    bool next = false;
    service()->ensureFetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { next = true; }, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return next; }, kPatienceMs));
    // Checked only after a later request has been answered, which gives the released answer time
    // to arrive and do harm.
    EXPECT_EQ(calls, 0);
}

TEST_F(Commerce, ExchangingCoinsForEnergyMovesTheBalancesOnTheServer)
{
    signIn();
    // One coin buys one unit of energy: 500 - 120 = 380 coins and 200 + 120 = 320 energy.
    EXPECT_EQ(order("token_exchange", 120), 0);
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
    EXPECT_EQ(wallet()["tokens"].toInt(), 320);
    // The service's own view has to agree with the wallet that the server holds.
    const commerce::PrivilegeInfos infos = fetchInfos();
    EXPECT_EQ(infos.coinBalance, 380);
    EXPECT_EQ(infos.tokenBalance, 320);

    // More than the wallet holds is refused and changes nothing.
    EXPECT_NE(order("token_exchange", 381), 0);
    EXPECT_EQ(wallet()["coins"].toInt(), 380);

    // The wallet outlives the server.
    server.kill();
    server.start();
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
}

TEST_F(Commerce, ACashOrderGoesThroughThePaymentThatIsInstalled)
{
    signIn();
    // The fixture removed the payment, so a cash order fails with -1.
    EXPECT_EQ(order("coin_60", 1), -1);

    std::map<std::string, std::string> seen;
    // Takes the cashier's place: it marks the order as paid on the server and then reports
    // success.
    service()->setCashPayStarter([&](QObject*, const std::map<std::string, std::string>& params,
                                     std::function<void()> onSuccess, CommerceService::Failure) {
        seen = params;
        // The payment has to be booked before onSuccess, because the wallet is read as soon as the
        // order is done.
        server.control("pay_order", {{"user", userId()},
                                     {"order_id", QString::fromStdString(params.at("order_id"))}});
        onSuccess();
    });
    testing_support::LogCapture log;
    EXPECT_EQ(order("coin_60", 1), 0);
    EXPECT_EQ(seen["goods_id"], "coin_60");
    // 500 coins and the 60 just bought.
    EXPECT_EQ(wallet()["coins"].toInt(), 560);
    // The pay page's parameters stay out of the log.
    EXPECT_EQ(log.count("order_id"), 0);
    // The starter refers to locals of this case, so it must be gone before they are.
    service()->setCashPayStarter({});
}

TEST_F(Commerce, CataloguesAreBuiltAndCachedForTheUserWhoAsked)
{
    signIn();
    commerce::CoinGoodsItem coins;
    bool done = false;
    service()->fetchCoinGoods(
        [&](const commerce::CoinGoodsItem& item) {
            coins = item;
            done = true;
        },
        {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    ASSERT_EQ(coins.goodsInfos.size(), 9);
    EXPECT_FALSE(coins.spuDesc.isEmpty());
    commerce::CoinGoodsItem cached;
    // The fetch itself filled the cache; no separate call stores it.
    EXPECT_TRUE(CommerceService::loadCoinPurchaseCache(cached));
    EXPECT_EQ(cached.goodsInfos.size(), 9);

    // The flag is shared by the three fetches, so it is reset before each, or the next wait would
    // end at once.
    done = false;
    commerce::MonthlyGoodsItem plans;
    service()->fetchMonthlyGoods(
        [&](const commerce::MonthlyGoodsItem& item) {
            plans = item;
            done = true;
        },
        {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    EXPECT_EQ(plans.freeCards.size(), 1);
    EXPECT_EQ(plans.paidCards.size(), 3);

    // An answer that arrives after the user changed is not kept for the next one.
    holdNext("GetGoods");
    done = false;
    service()->fetchTokenGoods([&](const commerce::TokenGoodsItem&) { done = true; }, {});
    // The third request for goods, after those for coins and for monthly plans.
    server.waitFor("GetGoods", 3);
    // The user changes while the answer is held, so the request was made by one user and is
    // answered under another.
    signOut();
    signIn(test::kOtherDemoUser);
    server.release();
    // The caller still gets the late answer; only the caching is left out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    commerce::TokenGoodsItem energy;
    EXPECT_FALSE(CommerceService::loadEnergyExchangeGoodsCache(energy));
    // The first user's coin goods, cached above, are not offered to the second user either.
    EXPECT_FALSE(CommerceService::loadCoinPurchaseCache(cached));
}

TEST_F(Commerce, AmountsKeepTheirSixtyFourBits)
{
    signIn();
    // 2147483652, which would turn into -2147483644 in a signed 32-bit integer.
    const qint64 large = qint64(std::numeric_limits<int>::max()) + 5;
    e_commerce_proxy::GetGoodsRsp goods;
    goods.add_goods()->mutable_base()->set_amount(large);
    goods.mutable_goods(0)->mutable_coin()->set_title("big");
    answerNext("GetGoods", goods);
    qint64 num = 0;
    service()->fetchCoinGoods(
        [&](const commerce::CoinGoodsItem& item) { num = item.goodsInfos[0].num; }, {});
    // Waits for the exact amount, so a shortened value shows up as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return num == large; }, kPatienceMs));

    e_commerce_proxy::GetPrivilegeInfosRsp infos;
    auto* asset = infos.add_assets()->mutable_base();
    asset->set_goods_type(common::GOODS_TYPE_ASSET_COIN);
    asset->set_balance(large);
    // The second path to check: the same amount as a coin balance in the privileges and not as a
    // pack's size.
    answerNext("GetPrivilegeInfos", infos);
    EXPECT_EQ(fetchInfos().coinBalance, large);
}

TEST_F(Commerce, RefusalsAndEmptyAnswersFailWithTheirCodes)
{
    signIn();
    // Two refusals keep the server's own code. An answer with code 0 but no content is an error as
    // well and gets -1.
    const struct {
        int funRet;
        bool empty;
        int code;
        QString message;
    } cases[] = {{-4100009, false, -4100009, "fun_ret=-4100009 err_msg="},
                 {7, false, 7, "fun_ret=7 err_msg="},
                 {0, true, -1, "响应 buffer 为空"}};
    for (const auto& one : cases) {
        answerNextWithBytes("CheckConsumeQualify", one.empty ? "" : "x", one.funRet);
        // Starts at 0, which no case expects, so the wait cannot end before the failure is
        // reported.
        int code = 0;
        QString message;
        service()->checkConsumeQualify({}, [&](int failure, const QString& text) {
            code = failure;
            message = text;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return code == one.code; }, kPatienceMs));
        // Only the beginning is compared, since the server's own text may follow.
        EXPECT_TRUE(message.startsWith(one.message)) << message.toStdString();
    }

    bool qualified = false;
    bool done = false;
    // With the prepared answers used up, the server's normal reply lets the user consume.
    service()->checkConsumeQualify(
        [&](bool yes, const common::ConsumeQualifyContent&) {
            qualified = yes;
            done = true;
        },
        {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    EXPECT_TRUE(qualified);
}

TEST_F(Commerce, RecordsPageThroughWithoutRepeats)
{
    signIn();
    // Twelve orders of 10 coins cost 120 of the 500 and leave more records than the 10 that fit on
    // a page.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(order("token_exchange", 10), 0);
    std::vector<std::string> seen;
    qint64 cursor = 0;
    bool last = false;
    int pages = 0;
    std::vector<qint64> cursors;
    // The limit of five ends the loop even if no answer is marked as the last page.
    while (!last && pages < 5) {
        bool done = false;
        service()->fetchConsumeRecords(
            cursor,
            [&](const e_commerce_proxy::GetConsumeRecordsRsp& rsp) {
                for (const auto& record : rsp.records())
                    seen.push_back(record.timestamp() + record.desc() + record.amount_display());
                // The cursor of one answer is the start of the next request; the first request
                // uses 0.
                cursor = rsp.page().next_cursor_id();
                cursors.push_back(cursor);
                last = rsp.page().is_last_page();
                done = true;
            },
            [&](int, const QString&) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
        ++pages;
    }
    // Ten records on the first page and two on the second.
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(seen.size(), 12u);
    const auto requests = server.record("GetConsumeRecords");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].as<e_commerce_proxy::GetConsumeRecordsReq>().page().size(), 10);
    // The second page starts where the first said the next one does.
    EXPECT_EQ(requests[1].as<e_commerce_proxy::GetConsumeRecordsReq>().page().cursor_id(),
              cursors.front());
    EXPECT_EQ(requests[1].funRet, 0);

    bool charges = false;
    // Exchanges are not charges, so this list is a single empty page that is already the last.
    service()->fetchChargeRecords("", 0,
                                  [&](const e_commerce_proxy::GetChargeRecordsRsp& rsp) {
                                      charges =
                                          rsp.records_size() == 0 && rsp.page().is_last_page();
                                  },
                                  {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return charges; }, kPatienceMs));
}

TEST_F(Commerce, TheHeartBeatFollowsTheServersPeriodAndComesBackAfterADrop)
{
    signIn();
    UserConfig::setCurrentAgentId("a7");
    // Set before the start, so that the answer to the first beat already carries 30 seconds.
    server.control("heartbeat_interval", {{"seconds", 30}});
    testing_support::LogCapture log;
    service()->startHeartBeat();
    service()->startHeartBeat();
    // The second start finds the timer running and only logs that it is skipped, so there are not
    // two timers.
    EXPECT_EQ(log.count("定时器已活跃，跳过重复启动"), 1);
    const auto first = server.waitFor("HeartBeat");
    // Beats travel over a socket of their own, apart from the other requests.
    EXPECT_EQ(first[0].socket, "commerce");
    const auto beat = first[0].as<e_commerce_proxy::HeartBeatReq>();
    EXPECT_EQ(beat.heatbeat_info().heatbeat_type(), common::CHBT_HERAT_BEAT);
    EXPECT_EQ(beat.heatbeat_info().agent_id(), "a7");
    // The period comes with the server's answer, which arrives some time after the beat.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return service()->heartBeatIntervalMs() == 30000; }, kPatienceMs));
    EXPECT_EQ(server.socketCount("commerce"), 1);

    // A refusal on the socket leaves the period alone.
    e_connect_server::Reply refusal;
    refusal.set_fun_ret(-4100001);
    refusal.set_err_msg("x");
    // Sends a general reply where a beat's answer is expected, so the service has to tell the two
    // apart.
    server.sendFrame(QByteArray::fromStdString(refusal.SerializeAsString()), "commerce");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return log.count("HeartBeatRsp 业务错误") == 1; }, kPatienceMs));
    EXPECT_EQ(service()->heartBeatIntervalMs(), 30000);

    // A call's session id rides along; a dropped socket comes back with a first beat.
    service()->voiceSessionId = "v9";
    // The session id was set before the drop, so the beat sent on reconnecting already has to
    // carry it.
    server.dropSockets("commerce");
    const auto again = server.waitFor("HeartBeat", 2);
    const auto second = again[1].as<e_commerce_proxy::HeartBeatReq>();
    EXPECT_EQ(second.heatbeat_info().voice_session_id(), "v9");
    // The mode is 1 because a voice session id is set.
    EXPECT_EQ(second.heatbeat_info().chat_mode(), 1);
    // Every beat's signature checked: the only refusal seen is the one sent above.
    EXPECT_EQ(log.count("HeartBeatRsp 业务错误"), 1);
    service()->voiceSessionId.clear();

    // The stop below sends a last beat, so the new socket has to be up first.
    server.waitForSocket("commerce");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.record("HeartBeat").size() >= 2; }, kPatienceMs));
    // With a period of 30 seconds no regular beat is due in between, so the next one recorded is
    // the farewell.
    const int before = int(server.record("HeartBeat").size());
    service()->stopHeartBeat();
    const auto all = server.waitFor("HeartBeat", before + 1);
    // Stopping is announced to the server with a beat of its own type.
    EXPECT_EQ(all.last().as<e_commerce_proxy::HeartBeatReq>().heatbeat_info().heatbeat_type(),
              common::CHBT_DISCONNECT);
    EXPECT_EQ(log.count("stopHeartBeat: 心跳已停止"), 1);
}

TEST_F(Commerce, TheServersWordOfAChangeFetchesTheWalletAgain)
{
    signIn();
    // The router is fed by hand, so the push needs no connection.
    PushRouter router;
    QObject context;
    commerce::subscribeCommercePushes(router, &context, *service());
    // Changes the wallet on the server only; the service still holds the old balance.
    server.control("set_wallet", {{"user", userId()}, {"coins", 42}});
    QSignalSpy updated(service(), &CommerceService::privilegeInfosUpdated);
    common::PushMsg push;
    // The push carries no balance, only its type, so the 42 below must come from a new fetch.
    push.set_msg_type(common::ETT_COMMERCE_INFO_UPDATE);
    router.route(push);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() == 1; }, kPatienceMs));
    // The signal hands over the new state, and the service has to hold the same one.
    EXPECT_EQ(updated[0][0].value<commerce::PrivilegeInfos>().coinBalance, 42);
    EXPECT_EQ(service()->privilegeInfos().coinBalance, 42);
}

TEST_F(Commerce, BannersAndRulesComeFromTheServerAndAnEmptyBannerAnswerFails)
{
    signIn();
    const std::vector<common::CommercePosID> positions{
        common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER};
    CommerceService::BannerMap banners;
    bool done = false;
    service()->fetchOperatePosData(positions,
                                   [&](const CommerceService::BannerMap& map) {
                                       banners = map;
                                       done = true;
                                   },
                                   {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    // The two banners the server has for this position.
    ASSERT_EQ(banners[common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER].size(), 2u);
    const commerce::BannerDataItem first =
        banners[common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER][0];
    // Only the end is compared, because the start of the address depends on where the server runs.
    EXPECT_TRUE(first.pic.endsWith("/banner0.png"));
    EXPECT_EQ(first.clickStatUrls.size(), 1);

    // Items of another kind and unreadable data leave nothing to show, and the cache as it was.
    e_commerce_proxy::GetOperatePosDataRsp bad;
    auto& data = (*bad.mutable_pos_datas())[common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER];
    // One item of an unknown kind and one of the right kind whose JSON breaks off: both are
    // skipped, which leaves the position empty.
    data.add_data_items()->set_ui_type(common::COMMERCE_UI_UNKOWN);
    auto* broken = data.add_data_items();
    broken->set_ui_type(common::COMMERCE_UI_TOP_BANNER_PIC);
    broken->set_data("{pic");
    answerNext("GetOperatePosData", bad);
    int code = 0;
    QString message;
    service()->fetchOperatePosData(positions, {}, [&](int failure, const QString& text) {
        code = failure;
        message = text;
    });
    // The transport succeeded, so the -1 comes from the service finding nothing to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return code == -1; }, kPatienceMs));
    EXPECT_EQ(message, "无有效运营位数据");
    CommerceService::BannerMap cached;
    EXPECT_TRUE(CommerceService::loadMembershipBannerCache(positions, cached));
    // Still the two banners of the first fetch: a useless answer does not replace a good cache.
    EXPECT_EQ(cached[common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER].size(), 2u);

    std::vector<commerce::ConsumeRatiosInfos> rules;
    done = false;
    service()->fetchConsumeRatios({},
                                  [&](const std::vector<commerce::ConsumeRatiosInfos>& got) {
                                      rules = got;
                                      done = true;
                                  },
                                  {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs));
    EXPECT_EQ(rules.size(), 3u);
    std::vector<commerce::ConsumeRatiosInfos> cachedRules;
    // The rules are cached by the fetch as well.
    EXPECT_TRUE(CommerceService::loadEnergyExchangeRatiosCache(cachedRules));
}

TEST_F(Commerce, ReportParametersFollowTheMembershipState)
{
    signIn();
    const auto before = service()->buildCommerceReportParams(5, 12, "");
    // Status 0 means that the membership is not known yet, unlike 2 for a known non-member.
    EXPECT_EQ(before.at("user_status"), "0");
    EXPECT_EQ(before.at("scene_id"), "5");
    EXPECT_EQ(before.at("from_id"), "12");
    // Empty values are left out, not sent as empty strings.
    EXPECT_FALSE(before.contains("trace_id"));
    EXPECT_FALSE(before.contains("user_expire_date"));

    // No membership reports 2, an open one 1 and an expired one 3. The expiry date goes along for
    // the last two only.
    const struct {
        common::OpenStatus status;
        const char* userStatus;
        bool expiry;
    } cases[] = {{common::OPEN_STATUS_NONE, "2", false},
                 {common::OPEN_STATUS_OPEN, "1", true},
                 {common::OPEN_STATUS_EXPIRE, "3", true}};
    for (const auto& one : cases) {
        e_commerce_proxy::GetPrivilegeInfosRsp infos;
        auto* card = infos.add_cards()->mutable_base();
        card->set_status(one.status);
        card->set_enquity_type(common::ENQUITY_TYPE_BASE);
        // The end time is set in all three cases, so leaving out the date must follow from the
        // status.
        card->set_end_time(1700000000);
        answerNext("GetPrivilegeInfos", infos);
        // An expired card does not make a member.
        EXPECT_EQ(fetchInfos().isVip, one.status == common::OPEN_STATUS_OPEN);
        const auto params = service()->buildCommerceReportParams(2, 0, "t");
        EXPECT_EQ(params.at("user_status"), one.userStatus);
        EXPECT_EQ(params.contains("user_expire_date"), one.expiry);
        EXPECT_EQ(params.at("trace_id"), "t");
    }
    // Knows a session for page 15 only, the page that scene 5 stands for.
    service()->setPageSessionSource(
        [](int pageId) { return pageId == 15 ? std::string("s15") : std::string(); });
    EXPECT_EQ(service()->buildCommerceReportParams(5, 0, "").at("page_session"), "s15");
    // Scene 2 asks for another page and gets an empty string, so the parameter is dropped.
    EXPECT_FALSE(service()->buildCommerceReportParams(2, 0, "").contains("page_session"));
    service()->setPageSessionSource({});
    const std::string attach = CommerceService::buildOrderAttach();
    // rfind from position 0 tests for a prefix. What follows tts: is not compared.
    EXPECT_EQ(attach.rfind("userid:" + userId().toStdString() + ";tts:", 0), 0u) << attach;
}

TEST_F(Commerce, TheEnsureLoopRetriesUntilAFetchSucceeds)
{
    signIn();
    server.clearRecord();
    test::Fault refused;
    // Three refusals, after which the server answers normally.
    refused.times = 3;
    refused.funRet = -4100009;
    server.fault("GetPrivilegeInfos", refused);
    testing_support::LogCapture log;
    bool ensured = false;
    bool failed = false;
    service()->ensureFetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { ensured = true; },
                                         [&](int, const QString&) { failed = true; });
    // Three times the usual patience, as the wait spans four attempts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ensured; }, 3 * kPatienceMs));
    // The failures in between are not passed on; the caller hears only of the success.
    EXPECT_FALSE(failed);
    // Three refused requests and the one that succeeded.
    EXPECT_EQ(server.record("GetPrivilegeInfos").size(), 4);
    EXPECT_EQ(log.count("ensureFetchPrivilegeInfos: attempt 3 failed, code=-4100009"), 1);
    EXPECT_EQ(log.count("ensureFetchPrivilegeInfos: 成功, callbacks=1"), 1);
}

TEST_F(Commerce, TheHeartBeatPeriodFallsBackToTenSecondsAndStaysInRange)
{
    signIn();
    // A bare answer with every field at zero would be an empty frame: "no period" carries a code.
    auto bare = [](int seconds, int retCode = 0) {
        // Protobuf leaves out fields that are zero, so an answer with both at zero would have no
        // bytes at all.
        e_commerce_proxy::HeartBeatRsp answer;
        answer.set_ret_code(retCode);
        answer.set_interval(seconds);
        return QByteArray::fromStdString(answer.SerializeAsString());
    };
    // The order matters: the empty frame must leave the period as it was, and its 30000 is the
    // result of the case before it. Zero and negative periods fall back to 10 seconds. The largest
    // int is capped, since that many seconds in milliseconds would not fit an int.
    const struct {
        const char* what;
        QByteArray frame;
        int periodMs;
    } cases[] = {{"a period", bare(30), 30000},
                 {"an empty frame", QByteArray(), 30000},
                 {"no period", bare(0, 1), 10000},
                 {"a negative period", bare(-5), 10000},
                 {"the longest period", bare(std::numeric_limits<int>::max()),
                  CommerceService::kHeartBeatLongestSeconds * 1000}};
    // The server's answer to the first beat comes first, so that it cannot undo a case.
    server.control("heartbeat_interval", {{"seconds", 20}});
    // Opens the socket through which the cases push their frames.
    service()->startHeartBeat();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return service()->heartBeatIntervalMs() == 20000; }, kPatienceMs));
    testing_support::LogCapture log;
    for (const auto& one : cases) {
        server.sendFrame(one.frame, "commerce");
        // An unreadable frame behind it: once that is logged, the case's frame has been read.
        const int unreadable = log.count("HeartBeatRsp 解析失败");
        // A lone 0xff announces a further byte that does not come, so it cannot be parsed as a
        // message.
        server.sendFrame(QByteArray("\xff"), "commerce");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return log.count("HeartBeatRsp 解析失败") == unreadable + 1; }, kPatienceMs))
            << one.what;
        // Frames of one socket are read in order, so the period is settled by now even where it
        // did not change.
        EXPECT_EQ(service()->heartBeatIntervalMs(), one.periodMs) << one.what;
    }
    service()->stopHeartBeat();
}

TEST(CommerceReports, EachSceneNamesThePageWhoseSessionItCarries)
{
    // Answers for whatever page it is asked, so the result shows which page number a scene was
    // translated to.
    service()->setPageSessionSource([](int page) { return "session-" + std::to_string(page); });
    const struct {
        int scene;
        const char* session;
    } cases[] = {
        {1, "session-5"},  {2, "session-7"},  {3, "session-6"},
        {4, "session-21"}, {5, "session-15"}, {6, "session-14"},
    };
    for (const auto& [scene, session] : cases)
        EXPECT_EQ(service()->buildCommerceReportParams(scene, 0, {})["page_session"], session)
            << scene;
    // The source would have answered here too, so the missing parameter shows that scene 7 has no
    // page.
    EXPECT_FALSE(service()->buildCommerceReportParams(7, 0, {}).contains("page_session"));
    // Takes the source out again, so that reports carry no page session afterwards.
    service()->setPageSessionSource({});
}
