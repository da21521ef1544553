#include "CaseCommerce.h"
#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

/// The web engine's first start is slow under a software renderer.
constexpr int kPaymentMs = 90000;
constexpr int kPatienceMs = 10000;
/// In place of the watchdog's 15 seconds.
constexpr int kShortWatchdogMs = 3000;

CommerceService* service()
{
    return &test::caseCommerce();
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
        service()->setCashPayStarter(kassoPayStarter(test::caseKassoPay()));
        test::caseKassoPay().setWatchdogIntervalForTests(KassoPayBridge::kWatchdogMs);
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
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.done; }, ms)); }();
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return !test::caseKassoPay().payDialog(); }, kPatienceMs));

    // The order's own parameters reached the page, with the cashier's secret, but no log line.
    const QJsonObject params = test::caseKassoPay().paramsJson();
    EXPECT_EQ(params["goods_id"].toString(), "coin_60");
    const QString orderId = params["order_id"].toString();
    ASSERT_FALSE(orderId.isEmpty());
    EXPECT_FALSE(params.contains("sandbox")) << "not the test environment";
    EXPECT_EQ(QJsonDocument(test::caseKassoPay().optJson()).toJson(QJsonDocument::Compact),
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetched; }, kPatienceMs));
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
        QTest::qWait(200); // Time for a second outcome, which must not come.
        EXPECT_EQ(outcome.calls, 1) << one.mode;
    }
    EXPECT_EQ(coins(), 500);
}

/// The bridge folders in `folder` whose lock this process holds.
QStringList foldersLockedHere(const QString& folder)
{
    QStringList locked;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    for (const QString& name :
         QDir(folder).entryList({"KassoPayBridge-*"}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile lock(folder + '/' + name + ".lock");
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid.toUtf8())
            locked.append(name);
    }
    return locked;
}

TEST(KassoPayBridgeFolders, WhatAKilledPaymentLeftIsRemovedAndWhatIsInUseStays)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const auto make = [&](const QString& name) {
        const QString path = temp.filePath(name);
        QDir().mkpath(path + "/pay");
        QFile page(path + "/pay/bridge.html");
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(KassoPayBridge::kBridgePage);
        return path;
    };
    // Left by a process that is gone: its lock names a process that has ended.
    const QString killed = make("KassoPayBridge-aaaaaa");
    QByteArray lockText;
    {
        QLockFile lock(killed + ".lock");
        ASSERT_TRUE(lock.tryLock(0));
        QFile file(killed + ".lock");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        lockText = file.readAll();
    }
    QProcess ended;
    ended.start("sleep", {"0.1"});
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    QFile deadLock(killed + ".lock");
    ASSERT_TRUE(deadLock.open(QIODevice::WriteOnly));
    deadLock.write(QByteArray::number(endedPid) + lockText.mid(lockText.indexOf('\n')));
    deadLock.close();
    // Left before folders had locks, long ago; and one whose maker may not have locked it yet.
    const QString unlockedOld = make("KassoPayBridge-bbbbbb");
    std::filesystem::last_write_time(unlockedOld.toStdString(),
                                     std::filesystem::file_time_type::clock::now()
                                         - std::chrono::minutes(5));
    const QString unlockedNew = make("KassoPayBridge-cccccc");
    // In use by a running instance.
    const QString inUse = make("KassoPayBridge-dddddd");
    QLockFile held(inUse + ".lock");
    ASSERT_TRUE(held.tryLock(0));
    const QString other = make("SomethingElse-eeeeee");
    std::filesystem::last_write_time(other.toStdString(),
                                     std::filesystem::file_time_type::clock::now()
                                         - std::chrono::minutes(5));

    EXPECT_EQ(KassoPayBridge::removeStaleFolders(temp.path()), 2);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killed + ".lock"));
    EXPECT_FALSE(QFileInfo::exists(unlockedOld));
    EXPECT_TRUE(QFileInfo::exists(unlockedNew + "/pay/bridge.html"));
    EXPECT_TRUE(QFileInfo::exists(inUse + "/pay/bridge.html"));
    EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(KassoPay, AMuteCashierTimesOutAndTheDialogGoes)
{
    // The watchdog is cut short only for the wait on the cashier itself, which starts once the
    // bridge is ready: the page may take longer than that to load on a slow machine.
    QObject scope;
    QObject::connect(&test::caseKassoPay(), &KassoPayBridge::bridgeReady, &scope,
                     [] { test::caseKassoPay().setWatchdogIntervalForTests(kShortWatchdogMs); });
    cashier("mute");
    testing_support::LogCapture log;
    Outcome outcome;
    order("coin_300", outcome);
    // A size of nothing shows nothing, so it does not count as the cashier having come.
    QSignalSpy ready(&test::caseKassoPay(), &KassoPayBridge::bridgeReady);
    ASSERT_TRUE(ready.wait(kPaymentMs));
    // The page's folder is marked as in use, so that no start of the program removes it.
    EXPECT_EQ(foldersLockedHere(QDir::tempPath()).size(), 1);
    QSignalSpy resized(&test::caseKassoPay(), &KassoPayBridge::payResized);
    test::caseKassoPay().onWebMessageReceived(R"({"type":"payResize","width":480,"height":0})",
                                              QUrl("https://" + KassoPayBridge::virtualHostName()));
    EXPECT_EQ(resized.size(), 1);
    EXPECT_FALSE(test::caseKassoPay().isUiShown());
    waitFor(outcome);
    EXPECT_FALSE(outcome.succeeded);
    // The cashier's code "timeout" is no number.
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.message, "Payment UI failed to load within 15 seconds");
    EXPECT_EQ(log.count("Timeout: 15s elapsed without payResize"), 1);
    EXPECT_FALSE(test::caseKassoPay().payDialog());
    EXPECT_EQ(coins(), 500);
}

TEST_F(KassoPay, ASecondOrderReplacesTheFirstWhichIsToldItWasClosed)
{
    cashier("wait");
    Outcome first;
    order("coin_60", first);
    QSignalSpy resized(&test::caseKassoPay(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));
    EXPECT_TRUE(test::caseKassoPay().isUiShown());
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
    QSignalSpy resized(&test::caseKassoPay(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));

    KassoPayBridge* bridge = &test::caseKassoPay();
    const QString host = KassoPayBridge::virtualHostName();
    const QString success = R"({"type":"paySuccess"})";
    for (const QString& origin :
         {QStringLiteral("https://elsewhere.test"), QStringLiteral("http://") + host,
          QStringLiteral("https://") + host + QStringLiteral(":8443")})
        bridge->onWebMessageReceived(success, QUrl(origin));
    // Nor does a type in other letters.
    bridge->onWebMessageReceived(R"({"type":"PAYSUCCESS"})", QUrl("https://" + host));
    QTest::qWait(200); // Time for an outcome, which none of these may bring.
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, kPatienceMs));
    ASSERT_TRUE(UserSession::instance().userInfo().is_teenager());

    cashier("succeed");
    Outcome outcome;
    order("coin_60", outcome);
    waitFor(outcome, kPatienceMs);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, "未成年人模式下暂不支持充值付费");
    EXPECT_FALSE(test::caseKassoPay().payDialog());
    EXPECT_EQ(coins(), 500);
}

TEST_F(KassoPay, ClosingTheShownCashierIsTheUsersCancelOnce)
{
    cashier("wait");
    Outcome outcome;
    order("coin_60", outcome);
    QSignalSpy resized(&test::caseKassoPay(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));
    QDialog* dialog = test::caseKassoPay().payDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_DOUBLE_EQ(dialog->windowOpacity(), 1.0);
    EXPECT_EQ(dialog->size(), QSize(480, 420)) << "the cashier's own size";
    dialog->close();
    waitFor(outcome, kPatienceMs);
    EXPECT_EQ(outcome.code, -9001);
    QTest::qWait(200); // Time for a second outcome, which must not come.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(coins(), 500);
}

TEST_F(KassoPay, ASignOutEndsThePaymentAndOpensNoCashierForTheOrderItLeftOnItsWay)
{
    // The cashier on screen goes, and its caller hears that it was closed.
    cashier("wait");
    Outcome shown;
    order("coin_60", shown);
    QSignalSpy resized(&test::caseKassoPay(), &KassoPayBridge::payResized);
    ASSERT_TRUE(resized.wait(kPaymentMs));
    const QPointer<QDialog> dialog = test::caseKassoPay().payDialog();
    ASSERT_TRUE(dialog);
    test::caseKassoPay().endPayment();
    EXPECT_FALSE(test::caseKassoPay().payDialog());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog; }, kPatienceMs));
    EXPECT_EQ(shown.calls, 1);
    EXPECT_EQ(shown.code, -9001);

    // An order answered after its user has gone opens nothing for the next one.
    cashier("succeed");
    holdNext("CreateOrder");
    Outcome late;
    order("coin_120", late);
    server.waitFor("CreateOrder");
    signOut();
    signIn(test::kOtherDemoUser);
    server.release();
    waitFor(late, kPatienceMs);
    EXPECT_FALSE(late.succeeded);
    EXPECT_EQ(late.code, -1);
    EXPECT_FALSE(test::caseKassoPay().payDialog());
    QTest::qWait(200); // Time for a second outcome, which must not come.
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(shown.calls, 1);
}
