#pragma once

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "net/MainConnection.h"
#include "proto/e_chat.pb.h"
#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

/// The first character of the local server.
inline constexpr const char* kAgentId = "Af1d04e04a3c44a1c390424542794072c";

/// The text rows of one sender, in order.
QStringList textsOf(const lumiaro::MessageListModel& model, lumiaro::ChatMessageSender sender);

/// A signed-in user, the main socket and a view model on it, with no room open yet.
class ChatRoom : public test::WithSession {
protected:
    ChatRoom();
    ~ChatRoom() override;

    /// Opens the room of the first character, created on the server, and waits for the socket.
    void openRoom();
    void setPace(int charsPerStep, int stepMs, int firstDelayMs = 0);
    void say(const QString& text);
    /// The chat-stream frames that reached the server, oldest first.
    QList<nexo::qz::e_chat_server::SendMessageReq> sentFrames();
    bool replyFinished(int rounds = 1);
    /// Waits until the character's reply to the last message has begun to show.
    bool replyShowing();
    /// Opens the room and says "聊聊游戏吧"; true once the reply has begun to show.
    bool openRoomWhileAReplyShows();

    testing_support::LogCapture log;
    std::unique_ptr<MainConnection> connection;
    NyoWebSocketClient* mainWs = nullptr;
    /// The play session's record that the room reads.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<lumiaro::ChatRoomViewModel> room;
    int finishedRounds = 0;
};
