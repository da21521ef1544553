/*
 * Checks the adapter through which the send logic reaches a chat room: whether the connection is
 * up, which uploaded pictures wait, and how they are cleared. One test runs a signed-in session
 * against a local server, through connecting, uploading and losing the socket. The other has no
 * connection and then destroys the room, after which the target must still answer.
 */
#include "chat/mainpage/RoomSendTarget.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include "TestPictures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using lumiaro::chatpage::RoomSendTarget;

using chatpage_test::writePicture;

TEST(ChatPageSendTarget, FollowsTheChatConnectionAndHandsOverTheRoomsPicture)
{
    test::LocalServer server;
    test::startSession();
    ASSERT_TRUE(test::signIn(server).first);
    MainConnection connection;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel room(&connection, play, callVolume, globalVolume, nullptr);
    RoomSendTarget target(&room);
    QObject context;
    // Whether the connection was up each time it was said to change.
    QList<bool> told;
    // The callback asks the target at the moment of the change, so `told` also proves that the new
    // state is already readable from inside the callback.
    target.followConnection(&context, [&] { told.append(target.isConnected()); });

    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
    room.startChat(info);
    // The connection and the room id arrive separately, so both are awaited before anything is
    // uploaded.
    ASSERT_TRUE(test::waitUntil(
        [&] { return target.isConnected() && !room.roomInfo().chat_room_id().empty(); }));
    EXPECT_EQ(told, QList<bool>{true});

    QTemporaryDir folder;
    ASSERT_TRUE(room.uploadImage(writePicture(folder, "cat.png")));
    // The upload goes on after `uploadImage` has returned; the picture's address is read once it
    // has ended.
    ASSERT_TRUE(test::waitUntil([&] { return !room.uploading(); }));
    ASSERT_EQ(room.pendingImages().size(), 1);
    EXPECT_FALSE(room.pendingImages()[0].url.isEmpty());
    EXPECT_EQ(target.pendingImageUrls(), QStringList{room.pendingImages()[0].url});
    target.clearPendingImages();
    EXPECT_TRUE(target.pendingImageUrls().isEmpty());

    server.dropSockets("main");
    // Later changes, such as a reconnection, may add further entries, so at least two are awaited
    // and just the second is checked.
    ASSERT_TRUE(test::waitUntil([&] { return told.size() >= 2; }));
    EXPECT_FALSE(told[1]);
    // The session is a single shared instance and would otherwise stay signed in for the tests
    // that follow.
    UserSession::instance().logout();
}

TEST(ChatPageSendTarget, WithoutAConnectionOrARoomNothingGoes)
{
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    // Held by pointer so that the room can be destroyed while the target still exists.
    auto room = std::make_unique<lumiaro::ChatRoomViewModel>(nullptr, play, callVolume,
                                                             globalVolume, nullptr);
    RoomSendTarget target(room.get());
    QObject context;
    int changes = 0;
    target.followConnection(&context, [&changes] { ++changes; });
    EXPECT_FALSE(target.isConnected());
    EXPECT_TRUE(target.pendingImageUrls().isEmpty());

    room.reset();
    EXPECT_FALSE(target.isConnected());
    EXPECT_TRUE(target.pendingImageUrls().isEmpty());
    // With the room gone, sending and clearing must do nothing rather than reach the destroyed
    // object.
    target.sendMessage({}, false);
    target.clearPendingImages();
    EXPECT_EQ(changes, 0);
}
