#include "account/AgentInfoManager.h"
#include "app/session/MainConnectionLink.h"
#include "commerce/CommerceService.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "platform/desktop/SystemNotifications.h"
#include "proto/e_common.pb.h"
#include "proto/push_common.pb.h"
#include "settings/sync/SettingsSyncService.h"

#include <gtest/gtest.h>

#include <QObject>

namespace lumiaro {
namespace {

namespace common = nexo::qz::common;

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
