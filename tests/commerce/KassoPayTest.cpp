#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/pay/KassoPayBridge.h"
#include "net/session/UserSession.h"
#include "proto/e_common.pb.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

/// The web engine's first start is slow under a software renderer.
constexpr int kPaymentMs = 90000;
constexpr int kPatienceMs = 10000;
/// In place of the watchdog's 15 seconds.
constexpr int kShortWatchdogMs = 3000;

CommerceService* service()
{
    return CommerceService::instance();
}

struct Outcome {
    bool done = false;
    bool succeeded = false;
    int code = 0;
    QString message;
    int calls = 0;
};

class KassoPay : public WithServer {
protected:
    KassoPay()
    {
        QCoreApplication::addLibraryPath(
            QString::fromStdString((test::buildFolder() / "bin").string()));
        service()->setCashPayStarter(&startKassoPay);
        KassoPayBridge::instance()->setWatchdogIntervalForTests(KassoPayBridge::kWatchdogMs);
        signIn();
    }

    void cashier(const QString& mode, int delayMs = 300)
    {
        server.control("cashier_mode", {{"mode", mode}, {"delay_ms", delayMs}});
    }

    int coins() { return server.control("wallet", {{"user", userId()}})["coins"].toInt(); }

    /// Orders `goodsId`, answered into `outcome` however often the callbacks run.
    void order(const QString& goodsId, Outcome& outcome)
    {
        service()->createOrder(
            goodsId, 1, "", CommerceService::buildOrderAttach(),
            [&outcome] {
                ++outcome.calls;
                outcome.succeeded = outcome.done = true;
            },
            [&outcome](int code, const QString& message) {
                ++outcome.calls;
                outcome.done = true;
                outcome.code = code;
                outcome.message = message;
            });
    }

    void waitFor(const Outcome& outcome, int ms = kPaymentMs)
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.done, ms); }();
    }
};

}

TEST_F(KassoPay, APaidOrderIsCreditedOnceAndTheCashierIsGone)
{
    cashier("succeed");
    Outcome outcome;
    order("coin_60", outcome);
    waitFor(outcome);
    EXPECT_TRUE(outcome.succeeded) << outcome.code << " " << outcome.message.toStdString();
    EXPECT_EQ(coins(), 560);
    QTRY_VERIFY_WITH_TIMEOUT(!KassoPayBridge::instance()->payDialog(), kPatienceMs);

    // The order's own parameters reached the page, with the cashier's secret, but no log line.
    const QJsonObject params = KassoPayBridge::instance()->paramsJson();
    EXPECT_EQ(params["goods_id"].toString(), "coin_60");
    const QString orderId = params["order_id"].toString();
    ASSERT_FALSE(orderId.isEmpty());
    EXPECT_FALSE(params.contains("sandbox")) << "not the test environment";
    EXPECT_EQ(QJsonDocument(KassoPayBridge::instance()->optJson()).toJson(QJsonDocument::Compact),
              R"({"hideHeader":true})");

    // Paying the same order again credits nothing.
    EXPECT_FALSE(
        server.control("pay_order", {{"user", userId()}, {"order_id", orderId}})["credited"]
            .toBool());
    EXPECT_EQ(coins(), 560);

    // The privileges follow.
    bool fetched = false;
    qint64 balance = 0;
    service()->fetchPrivilegeInfos(
        [&](const commerce::PrivilegeInfos& infos) {
            balance = infos.coinBalance;
            fetched = true;
        },
        {});
    QTRY_VERIFY_WITH_TIMEOUT(fetched, kPatienceMs);
    EXPECT_EQ(balance, 560);
    EXPECT_EQ(outcome.calls, 1);
}

TEST_F(KassoPay, EachWayTheCashierEndsGivesItsOwnOutcomeAndChargesNothing)
{
    const struct {
        const char* mode;
        int code;
        const char* message;
    } cases[] = {
        {"close", -9001, "用户取消支付"},
        {"fail", 2001, "支付失败"},
    };
    for (const auto& one : cases) {
        cashier(one.mode);
        Outcome outcome;
        order("coin_120", outcome);
        waitFor(outcome);
        EXPECT_FALSE(outcome.succeeded) << one.mode;
        EXPECT_EQ(outcome.code, one.code) << one.mode;
        EXPECT_EQ(outcome.message, QString::fromUtf8(one.message)) << one.mode;
        QTest::qWait(200);
        EXPECT_EQ(outcome.calls, 1) << one.mode;
    }
    EXPECT_EQ(coins(), 500);
}

TEST_F(KassoPay, AMuteCashierTimesOutAndTheDialogGoes)
{
    KassoPayBridge::instance()->setWatchdogIntervalForTests(kShortWatchdogMs);
    cashier("mute");
    testing_support::LogCapture log;
    Outcome outcome;
    order("coin_300", outcome);
    waitFor(outcome);
    EXPECT_FALSE(outcome.succeeded);
    // The cashier's code "timeout" is no number.
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.message, "Payment UI failed to load within 15 seconds");
    EXPECT_EQ(log.count("Timeout: 15s elapsed without payResize"), 1);
    EXPECT_FALSE(KassoPayBridge::instance()->payDialog());
    EXPECT_EQ(coins(), 500);
}

TEST_F(KassoPay, ASecondOrderReplacesTheFirstWhichIsToldItWasClosed)
{
    cashier("wait");
    Outcome first;
    order("coin_60", first);
    QSignalSpy resized(KassoPayBridge::instance(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));
    EXPECT_TRUE(KassoPayBridge::instance()->isUiShown());
    EXPECT_FALSE(first.done);

    cashier("succeed");
    Outcome second;
    order("coin_120", second);
    waitFor(second);
    EXPECT_TRUE(second.succeeded);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.code, -9001);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(coins(), 620) << "only the second order was paid";
}

TEST_F(KassoPay, OnlyTheBridgePagesOwnOriginSpeaksForThePayment)
{
    cashier("wait");
    Outcome outcome;
    order("coin_60", outcome);
    QSignalSpy resized(KassoPayBridge::instance(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));

    KassoPayBridge* bridge = KassoPayBridge::instance();
    const QString host = KassoPayBridge::virtualHostName();
    const QString success = R"({"type":"paySuccess"})";
    for (const QString& origin :
         {QStringLiteral("https://elsewhere.test"), QStringLiteral("http://") + host,
          QStringLiteral("https://") + host + QStringLiteral(":8443")})
        bridge->onWebMessageReceived(success, QUrl(origin));
    // Nor does a type in other letters.
    bridge->onWebMessageReceived(R"({"type":"PAYSUCCESS"})", QUrl("https://" + host));
    QTest::qWait(200);
    EXPECT_FALSE(outcome.done);
    ASSERT_TRUE(bridge->payDialog());

    bridge->onWebMessageReceived(R"({"type":"payClose"})", QUrl("https://" + host));
    waitFor(outcome, kPatienceMs);
    EXPECT_EQ(outcome.code, -9001);
}

TEST_F(KassoPay, AMinorIsRefusedBeforeAnyCashierOpens)
{
    UserSession::UserInfo info = UserSession::instance().userInfo();
    info.set_is_teenager(true);
    bool saved = false;
    UserSession::instance().submitUserInfo(info, [&] { saved = true; }, [](int, const QString&) {});
    QTRY_VERIFY_WITH_TIMEOUT(saved, kPatienceMs);
    ASSERT_TRUE(UserSession::instance().userInfo().is_teenager());

    cashier("succeed");
    Outcome outcome;
    order("coin_60", outcome);
    waitFor(outcome, kPatienceMs);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, "未成年人模式下暂不支持充值付费");
    EXPECT_FALSE(KassoPayBridge::instance()->payDialog());
    EXPECT_EQ(coins(), 500);
}
