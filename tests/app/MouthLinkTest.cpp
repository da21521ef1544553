/*
 * Drives the main connection against the fixture's local server and counts how often a mouth
 * substitute hears that the socket dropped. The case starts the connection, links a counting mouth
 * to the chat rooms of one window manager and opens a room. The server then drops the socket three
 * times: with the mouth off, with it on, and after a second room was opened. The counter must read
 * 0, 1 and 2 after these steps. Before each drop the case waits until the client is connected, so
 * that every drop hits a live socket.
 */
#include "app/links/VoiceChangerLink.h"
#include "app/session/MainConnectionLink.h"
#include "audio/mouth/IMouthSubstituteService.h"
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
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::MainWindowManager;

/// A mouth substitute whose switch a case sets, and which counts the drops it is told of.
class CountingMouth : public lumiaro::IMouthSubstituteService {
public:
    bool start() override { return true; }
    void stop() override {}
    void setMouthEnabled(bool enabled) override { mouthOn = enabled; }
    bool isMouthEnabled() const override { return mouthOn; }
    bool isRunning() const override { return true; }
    bool isVbCableAvailable() const override { return true; }
    void feedBotTts(const QByteArray&, int, int) override {}
    void onBotDisconnected() override { ++drops; }

    // The case writes this flag directly, the same one that setMouthEnabled sets, so the mouth can
    // be switched without going through the linked code.
    bool mouthOn = false;
    int drops = 0;
};

using MouthLink = WithServer;

TEST_F(MouthLink, ADropOfTheMainSocketReachesAMouthThatIsOnOnceWhateverTheRooms)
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
    QObject owner;
    MainConnection* connection = lumiaro::startMainConnection(&owner, windows, redDots, commerce,
                                                              play, sync, notifier, tray);
    auto* mouth = new CountingMouth;
    // The owner is declared after the services and the window manager, so it is destroyed before
    // them and deletes the mouth while they still stand.
    mouth->setParent(&owner);
    lumiaro::linkMouthToRooms(mouth, windows);
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
    room.set_chat_room_id("room-mouth");
    windows.openChatRoomWindow(room);
    ASSERT_TRUE(windows.chatRoom());
    ASSERT_TRUE(test::waitUntil([&] { return connection->client()->isConnected(); }));

    // Switched off, the mouth has nothing that a drop could stop.
    QSignalSpy dropped(connection->client(), &NyoWebSocketClient::disconnected);
    server.dropSockets("main");
    ASSERT_TRUE(test::waitUntil([&] { return dropped.size() == 1; }));
    // The spy above has already seen the disconnect, so this zero is not merely a check made
    // before the drop arrived.
    EXPECT_EQ(mouth->drops, 0);

    mouth->mouthOn = true;
    ASSERT_TRUE(test::waitUntil([&] { return connection->client()->isConnected(); }));
    server.dropSockets("main");
    EXPECT_TRUE(test::waitUntil([&] { return mouth->drops == 1; }));
    // The same socket serves the next room: a drop is heard once, not once for each room.
    room.set_agent_id("A2");
    room.set_chat_room_id("room-mouth-2");
    windows.openChatRoomWindow(room);
    ASSERT_TRUE(test::waitUntil([&] { return connection->client()->isConnected(); }));
    server.dropSockets("main");
    // The wait ends as soon as the count is 2, so without the pause that follows a duplicate
    // report would go unseen.
    EXPECT_TRUE(test::waitUntil([&] { return mouth->drops == 2; }));
    QTest::qWait(200); // Time for a third report of the drop, which must not come.
    EXPECT_EQ(mouth->drops, 2);

    windows.shutdown();
}

}
