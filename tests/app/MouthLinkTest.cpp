#include "app/links/VoiceChangerLink.h"
#include "app/session/MainConnectionLink.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "platform/desktop/SystemNotifications.h"
#include "proto/e_common.pb.h"
#include "settings/sync/SettingsSyncService.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"
#include "voicechanger/MouthSubstituteService.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainWindowManager;

using MouthLink = WithServer;

TEST_F(MouthLink, ADropOfTheMainSocketReachesTheMouthOnceWhateverTheRooms)
{
    signIn();
    MainWindowManager windows;
    RedDotService redDots;
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce(play);
    SettingsSyncService sync;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    lumiaro::tray::TrayController tray;
    lumiaro::AudioBridgeManager bridges;
    QObject owner;
    MainConnection* connection = lumiaro::startMainConnection(&owner, windows, redDots, commerce,
                                                              play, sync, notifier, tray);
    auto* service = new lumiaro::MouthSubstituteService(bridges, nullptr, &owner);
    lumiaro::linkMouthToRooms(service, windows);
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
    room.set_chat_room_id("room-mouth");
    windows.openChatRoomWindow(room);
    ASSERT_TRUE(windows.chatRoom());
    ASSERT_TRUE(test::waitUntil([&] { return connection->client()->isConnected(); }));

    const testing_support::LogCapture log;
    server.dropSockets("main");
    EXPECT_TRUE(test::waitUntil([&] { return log.count("onBotDisconnected() called") == 1; }));
    // The same socket serves the next room: a drop is heard once, not once for each room.
    room.set_agent_id("A2");
    room.set_chat_room_id("room-mouth-2");
    windows.openChatRoomWindow(room);
    ASSERT_TRUE(test::waitUntil([&] { return connection->client()->isConnected(); }));
    server.dropSockets("main");
    EXPECT_TRUE(test::waitUntil([&] { return log.count("onBotDisconnected() called") == 2; }));
    QTest::qWait(200); // Time for a third report of the drop, which must not come.
    EXPECT_EQ(log.count("onBotDisconnected() called"), 2);

    windows.shutdown();
}

}
