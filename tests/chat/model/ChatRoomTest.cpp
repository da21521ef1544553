/*
 * Builds the fixture that runs a chat room view model over a socket to a local server, with the
 * helpers tests use to talk in it. The constructor signs in, makes the connection and the room,
 * and counts finished reply rounds. Tests then open the room, set the pace and say things, and
 * wait on the message list or the round counter rather than for fixed times.
 */
#include "ChatRoomTest.h"

#include "chat/model/MessageBuilders.h"
#include "net/UserSession.h"
#include "support/server/Wait.h"

#include <QJsonObject>

#include <cstdio>

using lumiaro::ChatMessageSender;

QStringList textsOf(const lumiaro::MessageListModel& model, ChatMessageSender sender)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.messageAt(row).sender == sender)
            texts.append(QString::fromStdString(model.messageAt(row).text.text()));
    }
    return texts;
}

ChatRoom::ChatRoom()
{
    EXPECT_TRUE(test::signIn(server).first);
    connection = std::make_unique<MainConnection>(
        nullptr, NyoWebSocketClient::Timeouts{.reconnect = std::chrono::milliseconds(200)});
    mainWs = connection->client();
    room = std::make_unique<lumiaro::ChatRoomViewModel>(connection.get(), play, callVolume,
                                                        globalVolume, nullptr);
    QObject::connect(room.get(), &lumiaro::ChatRoomViewModel::replyRoundFinished,
                     [this] { ++finishedRounds; });
}

ChatRoom::~ChatRoom()
{
    if (HasFailure()) {
        for (const std::string& line : log.lines())
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The room was given a raw pointer to the connection, so it has to go before the connection
    // does.
    room.reset();
    connection.reset();
}

void ChatRoom::openRoom()
{
    nexo::qz::common::ChatRoomInfo info;
    // With just the agent id set, the room id that the wait below looks for has to come back from
    // the server.
    info.set_agent_id(kAgentId);
    room->startChat(info);
    // Until the newest page of history is in, its arrival would replace what is said.
    ASSERT_TRUE(test::waitUntil([&] {
        return mainWs->isConnected() && !room->roomInfo().chat_room_id().empty()
               && log.count("条历史消息 (isInitial=1)") > 0
               && room->messageModel()->rowCount() == 0;
    }));
}

void ChatRoom::setPace(int charsPerStep, int stepMs, int firstDelayMs)
{
    server.control(
        "chat_reply_pace",
        {{"chars_per_step", charsPerStep}, {"step_ms", stepMs}, {"first_delay_ms", firstDelayMs}});
}

void ChatRoom::say(const QString& text)
{
    room->sendMessage({lumiaro::buildOutgoingChatMessage(text, 1, 1, 0)});
}

QList<nexo::qz::e_chat_server::SendMessageReq> ChatRoom::sentFrames()
{
    QList<nexo::qz::e_chat_server::SendMessageReq> frames;
    for (const test::Arrival& arrival : server.record("SendMessageFullStream"))
        frames.append(arrival.as<nexo::qz::e_chat_server::SendMessageReq>());
    return frames;
}

bool ChatRoom::replyFinished(int rounds)
{
    // The count runs from the start of the test, so waiting for a second reply takes rounds = 2.
    return test::waitUntil([&] { return finishedRounds >= rounds; });
}

bool ChatRoom::replyShowing()
{
    // value(0) gives an empty string when there is no Bot row, so a missing row and a row without
    // text both keep the wait going.
    return test::waitUntil(
        [&] { return !textsOf(*room->messageModel(), ChatMessageSender::Bot).value(0).isEmpty(); });
}

bool ChatRoom::openRoomWhileAReplyShows()
{
    openRoom();
    say("聊聊游戏吧");
    return replyShowing();
}
