/*
 * Runs the program's commerce links against the test server: heartbeats and wallet across a
 * sign-out, skins fetched again when a membership changes, and the exchange and membership pages
 * in the host window. The first two cases build the managers themselves; the later ones share a
 * fixture that links, signs in and shows the host. Login and membership signals are emitted by
 * hand where a case needs them, and the outcome is read from the requests the server recorded,
 * from the managers' state and from the widgets in the host.
 */
#include "app/links/CommerceLink.h"
#include "account/AgentInfoManager.h"
#include "app/links/HostNavTarget.h"
#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeDialog.h"
#include "commerce/views/membership/MembershipOpener.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "pet/skin/DailySkinManager.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"
#include "ui/dialogs/ConfirmDialog.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

using CommerceLink = WithServer;
using nexo::qz::e_proxy::GetAgentSkinListReq;

// The server's records are matched against this id, in the goodbye of the heartbeat and in the
// skin fetches.
constexpr char kSkinAgent[] = "Af1d04e04a3c44a1c390424542794072c";

TEST_F(CommerceLink, LogoutEndsTheBeatsAndForgetsTheWalletAndQuittingSaysGoodbye)
{
    // The coordinator refers to the sync and agent managers and the service to the play status, so
    // those are declared first and outlive them.
    lumiaro::MainWindowManager windows;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService service(play);
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    KassoPayBridge pay;
    lumiaro::botskin::DailySkinManager skins;
    lumiaro::linkCommerce(windows, service, pay, skins, login);
    // Linked a second time on purpose, so that the whole case runs under repeated linking.
    lumiaro::linkCommerce(windows, service, pay, skins, login);
    signIn();
    // Kept now, because the goodbye is compared with it after the sign-out has begun.
    const QString user = userId();
    ASSERT_TRUE(UserConfig::setCurrentAgentId(QString::fromLatin1(kSkinAgent)));
    CommerceService* commerce = &service;
    // The sign-in above is the fixture's and does not involve this coordinator, so its signal is
    // emitted here.
    emit login.sessionEstablished();
    // What a connected room starts.
    commerce->ensureFetchPrivilegeInfos({}, {});
    commerce->startHeartBeat();
    // The privileges come from the server, so the event loop has to run until they are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return commerce->hasPrivilegeInfos(); }, 10000));
    EXPECT_EQ(commerce->privilegeInfos().coinBalance, 500);
    // Waiting for the first beat here fixes its place in the record: it is entry 0, and the
    // goodbye will be entry 1.
    const auto beats = server.waitFor("HeartBeat");
    EXPECT_EQ(beats[0].socket, "commerce");

    // The goodbye still speaks for the user and names their character.
    login.triggerLogout(false);
    const auto last = server.waitFor("HeartBeat", 2);
    const auto goodbye = last[1].as<nexo::qz::e_commerce_proxy::HeartBeatReq>().heatbeat_info();
    EXPECT_EQ(goodbye.heatbeat_type(), nexo::qz::common::CHBT_DISCONNECT);
    EXPECT_EQ(goodbye.agent_id(), kSkinAgent);
    // The credential travels beside the request as base64 of a serialized message. It has to name
    // the user and carry a signature even though the sign-out is already under way.
    nexo::qz::common::AuthInfo credential;
    ASSERT_TRUE(credential.ParseFromString(
        QByteArray::fromBase64(last[1].ext.value("auth_info").toLatin1()).toStdString()));
    EXPECT_EQ(QString::fromStdString(credential.user_info().user_id()), user);
    EXPECT_FALSE(credential.signature().empty());
    // The sign-out finishes in the event loop, so the wallet is looked at only once the session is
    // gone.
    ASSERT_TRUE(test::waitUntil([&] { return !UserSession::instance().isLoggedIn(); }));
    EXPECT_FALSE(commerce->hasPrivilegeInfos());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.socketCount("commerce") == 0; }, 10000));

    // The program's end stops the beats with the same goodbye, heard once however often linked.
    for (const bool connected : {true, false})
        EXPECT_EQ(QObject::disconnect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                                      commerce, &CommerceService::stopHeartBeat),
                  connected);
    // A sign-out ends the payment under way once, however often linked.
    for (const bool connected : {true, false})
        EXPECT_EQ(QObject::disconnect(&login, &lumiaro::LoginCoordinator::aboutToClearSession, &pay,
                                      &KassoPayBridge::endPayment),
                  connected);
    // The character picked sets the skins' context once, however often linked.
    for (const bool connected : {true, false})
        EXPECT_EQ(QObject::disconnect(&login, &lumiaro::LoginCoordinator::agentChosen, &skins,
                                      &lumiaro::botskin::DailySkinManager::setContext),
                  connected);
}

TEST_F(CommerceLink, AMembershipThatStartsOrEndsFetchesTheCharactersSkinsAgain)
{
    lumiaro::MainWindowManager windows;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService service(play);
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    KassoPayBridge pay;
    lumiaro::botskin::DailySkinManager skins;
    lumiaro::linkCommerce(windows, service, pay, skins, login);
    signIn();
    // Counts the fetches that name this character, so that a fetch for another id does not shift
    // the numbers.
    auto fetchesForAgent = [&] {
        int count = 0;
        for (const auto& fetch : server.record("GetAgentSkinList"))
            count += fetch.as<GetAgentSkinListReq>().agent_id() == kSkinAgent ? 1 : 0;
        return count;
    };
    // Starting from an empty context makes the pick that follows a change.
    skins.setContext({}, {});
    // The character picked on the character selection.
    emit login.agentChosen(userId(), QString::fromLatin1(kSkinAgent));
    // The context is set within the emit, while the fetch it causes takes a round trip and is
    // waited for.
    EXPECT_EQ(skins.agentId(), QString::fromLatin1(kSkinAgent));
    ASSERT_TRUE(test::waitUntil([&] { return fetchesForAgent() == 1; }));

    commerce::PrivilegeInfos info;
    // The first update is the opposite of what the skins hold, so it counts as a change whichever
    // way they start. If they hold false, the updates are true and then false, and the fetches go
    // from 1 to 2 to 3.
    info.isVip = !skins.subscribedNow();
    emit service.privilegeInfosUpdated(info);
    EXPECT_TRUE(test::waitUntil([&] { return fetchesForAgent() == 2; }));
    info.isVip = !info.isVip;
    emit service.privilegeInfosUpdated(info);
    EXPECT_TRUE(test::waitUntil([&] { return fetchesForAgent() == 3; }));
    skins.setContext({}, {});
}

/// The host window of the program's navigator, torn down after the case.
class CommerceInTheHost : public WithServer {
protected:
    // A failed assertion in here keeps the case from running, so the cases use `host` without
    // checking it again.
    void SetUp() override
    {
        lumiaro::linkCommerce(windows, commerce, pay, skins, login);
        signIn();
        host = windows.ensureHostWindow();
        ASSERT_TRUE(host);
        host->resize(1600, 900);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    }
    // The windows are shut down while the members they work with still exist; the wallet is
    // cleared after that.
    void TearDown() override
    {
        windows.shutdown();
        commerce.clearPrivilegeInfos();
    }

    // Members are destroyed from the last to the first, so what `login` and `commerce` refer to is
    // declared before them.
    lumiaro::MainWindowManager windows;
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    KassoPayBridge pay;
    lumiaro::botskin::DailySkinManager skins;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    lumiaro::MainWindow* host = nullptr;
};

TEST_F(CommerceInTheHost, TheEnergyLinkOpensTheExchangeThatMovesTheWallet)
{
    lumiaro::HostNavTarget target{windows};
    ASSERT_TRUE(target.showEnergyExchange(2, 8));
    auto* dialog = host->findChild<EnergyExchangeDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    auto* balance = dialog->findChild<QLabel*>("balanceNumber");
    // Three things must hold before typing: the wallet has arrived, the busy overlay is gone and
    // the exchange section is shown.
    ASSERT_TRUE(test::waitUntil([&] {
        return balance->text() == u"500" && !dialog->findChild<QWidget*>("busyOverlay")->isVisible()
               && dialog->findChild<QWidget*>("exchangeSection")->isVisible();
    }));
    // The wallet starts at 500, so paying 120 has to leave 380.
    QTest::keyClicks(dialog->findChild<QTextEdit*>("payAmountEdit"), "120");
    // A press without a release is enough for this label, and the confirmation is expected at
    // once, without a wait.
    QTest::mousePress(dialog->findChild<QLabel*>("exchangeButton"), Qt::LeftButton);
    auto* confirm = host->findChild<ConfirmDialog*>();
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->findChild<QWidget*>("confirmBtn"), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return balance->text() == u"380"; }));
    // The server's own wallet is asked too, so a label that merely counted down by itself would
    // not pass.
    EXPECT_EQ(server.control("wallet", {{"user", userId()}})["coins"].toInt(), 380);

    // A second link raises the dialog on show.
    ASSERT_TRUE(target.showEnergyExchange(0, 0));
    EXPECT_EQ(host->findChildren<EnergyExchangeDialog*>().size(), 1);
}

TEST_F(CommerceInTheHost, TheMembershipPageOpensOnceAndComesBackWithAWayBack)
{
    QWidget* page = openMembershipWindow(host, 3, true);
    ASSERT_TRUE(qobject_cast<MembershipWindow*>(page));
    EXPECT_EQ(host->currentPage(), page);
    // A plain page covers the membership page, so that the next opening has something to come back
    // from.
    auto* other = host->mountPage<QWidget>(lumiaro::MainWindow::Mount::WithBack);
    EXPECT_EQ(host->currentPage(), other);

    const int history = host->historySize();
    // Opening with 4 returns the page that was opened with 3, and it keeps its 3. The history
    // grows by one entry for the way back, while the mounted pages stay at two: this one and the
    // plain one.
    EXPECT_EQ(openMembershipWindow(host, 4, true), page);
    EXPECT_EQ(host->currentPage(), page);
    EXPECT_EQ(host->historySize(), history + 1);
    EXPECT_EQ(qobject_cast<MembershipWindow*>(page)->fromId(), 3);
    EXPECT_EQ(host->mountedPages().size(), 2);
}

}
