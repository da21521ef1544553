#include "app/session/MainConnectionLink.h"
#include "commerce/CommerceService.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/ResultCodes.h"
#include "platform/desktop/SystemNotifications.h"
#include "proto/e_common.pb.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QObject>

#include <string>

namespace lumiaro {
namespace {

namespace common = nexo::qz::common;

common::PushMsg pushOf(int type, const google::protobuf::MessageLite& body)
{
    common::PushMsg push;
    push.set_msg_type(common::EPushMsgType(type));
    push.mutable_notification_data()->set_msg_buff(body.SerializeAsString());
    return push;
}

TEST(MainConnectionLink, EachFeaturesPushesReachTheFeatureOnTheProgramsConnection)
{
    testing_support::LogCapture log;
    MainWindowManager navigator;
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce(play);
    SettingsSyncService sync;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    lumiaro::tray::TrayController tray;
    QObject owner;
    MainConnection* connection =
        startMainConnection(&owner, navigator, redDots, commerce, play, sync, notifier, tray);

    common::RedDotInfo dot;
    dot.set_pos(common::RED_POS_SITE_MSG);
    dot.set_status(common::RED_DOT_STATUS_UNREAD);
    common::VideoRecognizeResult recognised;
    recognised.set_result("击杀");
    common::InnerPushMsg popup;
    popup.set_msg_type(common::IPMT_BOTTOM_RIGHT_POP_UP_MSG);
    popup.mutable_pop_msg();
    const struct {
        int type;
        const google::protobuf::MessageLite& body;
        const char* line;
    } cases[] = {
        {common::ETT_RED_DOT, dot, "收到红点通知: pos="},
        {common::ETT_COMMERCE_INFO_UPDATE, dot, "收到商业化更新消息，触发权益信息刷新"},
        {common::ETT_VIDEO_RECOGNIZE_RESULT, recognised, "视频识别结果: "},
        {common::ETT_INNER_PUSH, popup, "收到内 Push 右下角弹窗: "},
    };
    for (const auto& [type, body, line] : cases) {
        connection->pushes().route(pushOf(type, body));
        EXPECT_EQ(log.count(line), 1) << type;
        EXPECT_EQ(log.count("收到非聊天消息类型: " + std::to_string(type)), 0) << type;
    }
}

TEST(MainConnectionLink, TheNavigatorLendsTheConnectionAndItsTeardownClosesIt)
{
    testing_support::LogCapture log;
    MainWindowManager navigator;
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce(play);
    SettingsSyncService sync;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    lumiaro::tray::TrayController tray;
    QObject owner;
    MainConnection* connection =
        startMainConnection(&owner, navigator, redDots, commerce, play, sync, notifier, tray);
    EXPECT_EQ(navigator.mainWs(), connection->client());

    navigator.closeMainWs();
    EXPECT_EQ(log.count("closeMainWs: client="), 1);

    nexo::qz::e_connect_server::Reply refused;
    refused.set_fun_ret(resultcode::kSignedInElsewhere);
    connection->pushes().handleFrame(QByteArray::fromStdString(refused.SerializeAsString()));
    EXPECT_EQ(log.count("requestForcedLogout: message=您的账号已在其他设备登录，请重新登录"), 1)
        << "the session ends through the user session";
}

}
}
