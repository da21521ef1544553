#include "app/links/TrayLink.h"
#include "account/AgentInfoManager.h"
#include "app/instance/ProgramEnd.h"
#include "app/links/NavRouter.h"
#include "app/links/OpenNavUrl.h"
#include "app/session/MainConnectionLink.h"
#include "commerce/CommerceService.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "float/tray/TrayPushContent.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "platform/desktop/SystemNotifications.h"
#include "proto/e_common.pb.h"
#include "proto/push_common.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QObject>
#include <QScopeGuard>

#include <stdexcept>
#include <string>
#include <vector>

namespace lumiaro {
namespace {

namespace common = nexo::qz::common;

/// A tray whose icon blinks, as after a push nobody has seen, and the reasons its blink stopped
/// with.
struct FlashingTray {
    FlashingTray()
    {
        tray.SetupTray();
        tray.SetupFlash();
        tray.icon()->show();
        tray.StartFlash();
        tray.flasher()->onStopped = [this](const char* reason) { stops.emplace_back(reason); };
    }

    tray::TrayController tray;
    std::vector<std::string> stops;
};

TEST(TrayLink, AnActivationStopsTheBlinkOnTheNextTurnEvenWithoutTheFocus)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the private desktop has a tray";
    FlashingTray flashing;
    ASSERT_TRUE(flashing.tray.flasher()->IsFlashing());

    // No window takes the focus: the program is activated with no host window to raise.
    stopTrayFlashAfterActivation(flashing.tray);
    EXPECT_TRUE(flashing.tray.flasher()->IsFlashing()) << "the activation is handled first";
    ASSERT_TRUE(test::waitUntil([&] { return !flashing.stops.empty(); }));
    EXPECT_FALSE(flashing.tray.flasher()->IsFlashing());
    EXPECT_EQ(flashing.stops, std::vector<std::string>{"enter_chat"});
}

TEST(TrayLink, ARefusedPreviewLinkActivatesOnceAndAFailedFlashCheckIsLoggedAndKeepsTheBlink)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the private desktop has a tray";
    testing_support::LogCapture log;
    FlashingTray flashing;
    MainWindowManager windows;
    ProgramEnd programEnd(nullptr);
    std::vector<int> routed;
    setUpNavLinks(windows, [&](int source) {
        routed.push_back(source);
        return true;
    });
    // The router is the program's own: the later cases must not reach this case's navigator.
    const auto unsetLinks = qScopeGuard([] { resetNavLinks(); });
    std::vector<int> fromTray;
    linkTray(
        *qApp, flashing.tray, [&](int trigger) { fromTray.push_back(trigger); }, windows,
        programEnd);

    // The preview's link names no place of the program: the router refuses it, after it has
    // brought the program up itself, and the tray does not bring it up a second time.
    const QString refused = QStringLiteral("vyr://hall/x");
    EXPECT_EQ(openNavUrl(refused, TrayPushSource), NavRouter::LinkInvalid);
    routed.clear();
    flashing.tray.SetupPreview();
    TrayPushContent push;
    push.content = QStringLiteral("来看看");
    push.jumpUrl = refused;
    flashing.tray.NotifyInnerPush(push);
    flashing.tray.OnPreviewGoto();
    EXPECT_EQ(routed, std::vector<int>{TrayPushSource});
    EXPECT_TRUE(fromTray.empty());
    EXPECT_EQ(log.count("fallback to activate main window"), 0);

    // The look at the host window after it was made fails: logged, and the icon keeps blinking.
    flashing.tray.isWatchingChat = []() -> bool { throw std::runtime_error("no window system"); };
    emit windows.mainWindowCreated(nullptr);
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.count("[SystemTray] evaluate tray flash stop failed") == 1; },
        std::chrono::seconds(5)));
    EXPECT_TRUE(flashing.tray.flasher()->IsFlashing());
    EXPECT_TRUE(flashing.stops.empty());
}

/// Started with the session, the program may ask for its tray before the desktop's panel has
/// made one: the icon comes at a later ask, and closing the host window then keeps the program.
TEST(TrayLink, ATrayThatComesAfterTheProgramGetsTheIconAtTheNextAsk)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the private desktop has a tray";
    tray::TrayController tray;
    MainWindowManager windows;
    int quits = 0;
    ProgramEnd programEnd(nullptr, [&] { ++quits; });
    programEnd.follow(windows);
    bool trayThere = false;
    linkTray(*qApp, tray, [](int) {}, windows, programEnd, [&] { return trayThere; });

    emit windows.hostWindowClosed();
    EXPECT_EQ(quits, 1) << "nothing brings the window back";
    EXPECT_EQ(tray.icon(), nullptr);

    trayThere = true;
    emit windows.hostWindowClosed();
    ASSERT_NE(tray.icon(), nullptr);
    EXPECT_TRUE(tray.icon()->isVisible());
    EXPECT_EQ(quits, 1) << "the tray brings the window back";
}

TEST(TrayLink, SigningOutStopsTheBlinkAndEmptiesThePreview)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the private desktop has a tray";
    FlashingTray flashing;
    flashing.tray.SetupPreview();
    MainWindowManager windows;
    ProgramEnd programEnd(nullptr);
    linkTray(*qApp, flashing.tray, [](int) {}, windows, programEnd);
    TrayPushContent push;
    push.content = QStringLiteral("来看看");
    push.jumpUrl = QStringLiteral("vyr://shop");
    flashing.tray.NotifyInnerPush(push);
    ASSERT_TRUE(flashing.tray.flasher()->IsFlashing());

    emit UserSession::instance().aboutToLogout();
    EXPECT_FALSE(flashing.tray.flasher()->IsFlashing());
    EXPECT_EQ(flashing.stops, std::vector<std::string>{"logout"});
    EXPECT_TRUE(flashing.tray.previewViewModel()->contentText().isEmpty());
    EXPECT_TRUE(flashing.tray.previewViewModel()->jumpUrlText().isEmpty());
}

TEST(TrayLink, ACommonNotificationOnTheProgramsConnectionBlinksTheTrayWithItsPreview)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the private desktop has a tray";
    tray::TrayController tray;
    QList<QString> reported;
    tray.reportStatUrls = [&](const QList<QString>& urls) { reported += urls; };
    AgentInfoManager agents;
    tray.setAgents(&agents);
    tray.SetupTray();
    tray.SetupFlash();
    tray.SetupPreview();
    tray.icon()->show();

    lumiaro::MainWindowManager windows;
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce(play);
    SettingsSyncService sync;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    QObject owner;
    MainConnection* connection =
        startMainConnection(&owner, windows, redDots, commerce, play, sync, notifier, tray);
    common::InnerPushMsg inner;
    inner.set_msg_type(common::IPMT_COMMON_NOTIFY_MSG);
    common::CommonInnerPushNotifyMsg& notify = *inner.mutable_common_notify();
    notify.set_app_title("澜屿境");
    notify.set_content("来看看今天的新皮肤");
    notify.set_jump_url("vyr://shop");
    (*notify.mutable_stat_infos())[5].add_stat_urls("https://stat.example/arrive");
    (*notify.mutable_stat_infos())[3].add_stat_urls("https://stat.example/click");
    common::PushMsg push;
    push.set_msg_type(common::ETT_INNER_PUSH);
    push.mutable_notification_data()->set_msg_buff(inner.SerializeAsString());
    connection->pushes().route(push);

    // Nobody watches the chat (there is no host window): the icon blinks with the message.
    EXPECT_TRUE(tray.flasher()->IsFlashing());
    const TrayPreviewViewModel& preview = *tray.previewViewModel();
    EXPECT_EQ(preview.nameText(), QStringLiteral("澜屿境")) << "the app title stands in";
    EXPECT_EQ(preview.contentText(), QStringLiteral("来看看今天的新皮肤"));
    EXPECT_EQ(preview.jumpUrlText(), QStringLiteral("vyr://shop"));
    EXPECT_EQ(preview.clickUrls(), QList<QString>({"https://stat.example/click"}));
    EXPECT_EQ(reported, QList<QString>({"https://stat.example/arrive"}));
}

}
}
