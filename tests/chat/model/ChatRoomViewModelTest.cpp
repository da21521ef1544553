/*
 * Checks how a chat room view model copes with the server's answers, delays and outages, by
 * running it against a local server whose replies can be held, spoiled or cut off. A typical test
 * opens a room, says something and waits for a finished round or a log line. It then compares the
 * rows in the message list, the frames the server recorded, and the signals or log lines that came
 * out. The request id ties these together: it is replaced when a round ends, so an id noted
 * beforehand shows which round a frame belongs to.
 */
#include "ChatRoomTest.h"

#include "chat/model/MessageBuilders.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "mailbox/RedDotService.h"
#include "net/UserSession.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"
#include "support/server/Wait.h"

#include <QSignalSpy>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::ChatRoomViewModel;
namespace common = nexo::qz::common;

namespace {

/// True when the frame cancels a reply the way the server expects.
bool isCancelOf(const nexo::qz::e_chat_server::SendMessageReq& frame, const std::string& reqId)
{
    // A cancel is marked three times over: in the send event, in the is_cancel flag and in a
    // single terminate command. The size is tested before elements[0] is read, so a frame without
    // elements gives false instead of a bad access.
    const auto& elements = frame.msg_info().msg_detail().msg_elements();
    return frame.send_event() == common::SEND_EVENT_CANCEL && frame.msg_info().is_cancel()
           && frame.req_id() == reqId && elements.size() == 1
           && elements[0].msg_type() == common::MSG_TYPE_COMMAND
           && elements[0].cmd().cmd_type() == common::COMMAND_MSG_TYPE_TERMINATE
           && elements[0].cmd().terminate().cmd_content() == "interrupt";
}

std::string textOf(const nexo::qz::e_chat_server::SendMessageReq& frame)
{
    // Reads the first element and no further, so a frame that carries several messages needs its
    // elements checked one by one. A frame without elements gives an empty string.
    const auto& elements = frame.msg_info().msg_detail().msg_elements();
    return elements.empty() ? std::string() : elements[0].text().text();
}

int streamingBotRows(const lumiaro::MessageListModel& model)
{
    // Each row adds 0 or 1. A result of 0 after a reply has ended or been cut off means that no
    // row was left looking unfinished.
    int count = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        count +=
            model.messageAt(row).sender == ChatMessageSender::Bot && model.messageAt(row).streaming;
    return count;
}

} // namespace

TEST_F(ChatRoom, ARoomWithoutAnIdIsCreatedAndItsNoticeGoesWhenTheSocketConnects)
{
    // The spy has to be in place before the room opens, or a signal sent while openRoom waits
    // would be missed.
    QSignalSpy ready(room.get(), &ChatRoomViewModel::chatRoomReady);
    openRoom();
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(server.record("CreateChat").size(), 1);
    EXPECT_EQ(room->roomInfo().agent_id(), kAgentId);
    EXPECT_EQ(room->chatRound(), 1);
    EXPECT_FALSE(room->reqId().isEmpty());
    EXPECT_EQ(log.count("WebSocket 首次连接成功"), 1);
    // The newest page came, or was on its way, when the socket connected: it is not asked twice.
    EXPECT_EQ(log.count("开房时未取到最新历史"), 0);
    EXPECT_EQ(server.record("GetChatHistory").size(), 1);
}

TEST_F(ChatRoom, EveryRoomThatConnectsRefreshesTheWalletAndKeepsOneHeartBeat)
{
    openRoom();
    server.waitFor("GetPrivilegeInfos");
    EXPECT_EQ(server.waitFor("HeartBeat")[0].socket, "commerce");
    ASSERT_TRUE(test::waitUntil([&] { return room->commerce().hasPrivilegeInfos(); }));

    // Another character's room asks for the wallet again; the beats go on on the same socket.
    nexo::qz::common::ChatRoomInfo other;
    other.set_agent_id("A03a809d63b42845fd1cab955c6942ac7");
    room->startChat(other);
    // The server counts requests from the start of the test, so 2 means the second room made its
    // own request.
    server.waitFor("GetPrivilegeInfos", 2);
    EXPECT_EQ(room->roomInfo().agent_id(), other.agent_id());
    // The skip is logged once because the first room started the timer and the second found it
    // running. The single commerce socket below shows that no second one was opened for the beats.
    EXPECT_EQ(log.count("startHeartBeat: 定时器已活跃，跳过重复启动"), 1);
    EXPECT_EQ(server.socketCount("commerce"), 1);
}

TEST_F(ChatRoom, ARoomThatCannotBeCreatedEndsTheSessionWithoutAMessage)
{
    QSignalSpy logouts(&UserSession::instance(), &UserSession::logoutRequested);
    QSignalSpy forced(&UserSession::instance(), &UserSession::forcedLogoutRequested);
    // Creation can fail in three ways, each with its own log line: the server refuses with a
    // return code, the answer cannot be parsed, or it parses but has no room_info.
    const struct {
        const char* why;
        test::Fault fault;
        const char* line;
    } cases[] = {
        {"refused", {.funRet = 1, .errMsg = "no room today"}, "创建聊天室失败: no room today"},
        {"unreadable",
         {.buffer = std::string("\xff\xff")},
         "创建聊天室失败: CreateChatRsp 解析失败"},
        {"without a room",
         {.buffer = std::string()},
         "创建聊天室失败: CreateChatRsp 缺少 room_info"},
    };
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(kAgentId);
    for (const auto& [why, fault, line] : cases) {
        server.fault("CreateChat", fault);
        // The spy keeps its signals across the cases, so each case compares with the count taken
        // just before it: 0 to 1, then 1 to 2, then 2 to 3.
        const qsizetype before = logouts.size();
        room->startChat(info);
        EXPECT_TRUE(test::waitUntil([&] { return logouts.size() == before + 1; })) << why;
        EXPECT_EQ(log.count(line), 1) << why;
    }
    EXPECT_TRUE(forced.isEmpty()) << "the login page opens again without a message";
    EXPECT_TRUE(room->roomInfo().chat_room_id().empty());
}

TEST_F(ChatRoom, ARoomCreatedForAStartThatWasStartedOverNeitherOpensNorEndsTheSession)
{
    QSignalSpy logouts(&UserSession::instance(), &UserSession::logoutRequested);
    const struct {
        const char* why;
        test::Fault late;
    } cases[] = {
        {"created", {.hold = true}},
        {"refused", {.hold = true, .funRet = 1, .errMsg = "no room today"}},
    };
    nexo::qz::common::ChatRoomInfo first;
    first.set_agent_id(kAgentId);
    nexo::qz::common::ChatRoomInfo other;
    other.set_agent_id("A03a809d63b42845fd1cab955c6942ac7");
    // Counts creation requests over both cases, two per case. The first case waits for request 1
    // and the second for request 3.
    int creations = 0;
    for (const auto& [why, late] : cases) {
        SCOPED_TRACE(why);
        QSignalSpy ready(room.get(), &ChatRoomViewModel::chatRoomReady);
        server.fault("CreateChat", late);
        room->startChat(first);
        // The held request must have reached the server before the other character is picked;
        // otherwise there would be no late answer to drop.
        server.waitFor("CreateChat", ++creations);
        // Another character is picked while the first one's room is being made.
        room->startChat(other);
        ASSERT_TRUE(test::waitUntil([&] { return ready.size() == 1; }));
        ++creations;
        EXPECT_EQ(room->roomInfo().agent_id(), other.agent_id());

        const qsizetype dropped = log.count("createChat: 聊天室已重新开始，丢弃过期的回包");
        server.release("CreateChat");
        // The wait also ends if the room opens again or a logout is requested, so a wrong outcome
        // shows in the checks below instead of as a timeout.
        ASSERT_TRUE(test::waitUntil([&] {
            return log.count("createChat: 聊天室已重新开始，丢弃过期的回包") > dropped
                   || ready.size() > 1 || !logouts.isEmpty();
        }));
        EXPECT_EQ(ready.size(), 1);
        EXPECT_EQ(room->roomInfo().agent_id(), other.agent_id());
        EXPECT_TRUE(logouts.isEmpty());
    }
}

TEST_F(ChatRoom, AReplyStreamsIntoOneRowAndEndsTheRound)
{
    // Three characters every 20 ms spreads the reply over several updates, which gives the row
    // counter below something to watch.
    setPace(3, 20);
    openRoom();
    const QString firstRound = room->reqId();
    // Keeps the highest number of Bot rows seen at any change. A reply that was split over two
    // rows for a moment would leave 2 here, even if the list ended with one.
    int mostBotRows = 0;
    QObject::connect(room->messageModel(), &lumiaro::MessageListModel::dataChanged, [&] {
        mostBotRows = std::max<int>(mostBotRows,
                                    textsOf(*room->messageModel(), ChatMessageSender::Bot).size());
    });

    const QString said = "今天这把排位又输了";
    say(said);
    ASSERT_TRUE(replyFinished());

    const auto frames = sentFrames();
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(textOf(frames[0]), said.toStdString());
    EXPECT_EQ(frames[0].req_id(), firstRound.toStdString());
    EXPECT_EQ(frames[0].msg_info().chat_room_id(), room->roomInfo().chat_room_id());
    EXPECT_EQ(frames[0].scene(), common::CHAT_SCENE_CHAT);

    const auto* model = room->messageModel();
    EXPECT_EQ(textsOf(*model, ChatMessageSender::User), QStringList{said});
    const QStringList replies = textsOf(*model, ChatMessageSender::Bot);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(mostBotRows, 1);
    EXPECT_FALSE(replies[0].contains(said));
    EXPECT_TRUE(replies[0].contains("输")); // it answers what was said
    EXPECT_EQ(streamingBotRows(*model), 0);
    EXPECT_FALSE(room->generating());
    // Ending the round replaces the request id, so the next message cannot be taken for part of
    // this one.
    EXPECT_NE(room->reqId(), firstRound);
    EXPECT_TRUE(room->sentMessagesByReqId().isEmpty());
}

TEST_F(ChatRoom, SendingMidReplyCancelsItAndSendsTheMessageInTheNextRound)
{
    // One character every 150 ms keeps the first reply running long enough for the second message
    // to arrive in the middle of it.
    setPace(1, 150);
    openRoom();
    const QString firstRound = room->reqId();
    say("聊聊游戏吧");
    ASSERT_TRUE(replyShowing());

    setPace(4, 10);
    say("算了，我去吃饭了");
    // The cancelled reply counts as a finished round too, so the answer to the second message ends
    // round 2.
    ASSERT_TRUE(replyFinished(2));

    const auto frames = sentFrames();
    // The frames are the first message, the cancel and the second message. The cancel carries the
    // first round's id, as it has to name the reply it stops, while the second message goes out
    // under a new one.
    ASSERT_EQ(frames.size(), 3);
    EXPECT_TRUE(isCancelOf(frames[1], firstRound.toStdString()));
    EXPECT_EQ(textOf(frames[2]), "算了，我去吃饭了");
    EXPECT_NE(frames[2].req_id(), firstRound.toStdString());
    EXPECT_FALSE(frames[2].req_id().empty());

    const auto* model = room->messageModel();
    EXPECT_EQ(textsOf(*model, ChatMessageSender::User),
              (QStringList{"聊聊游戏吧", "算了，我去吃饭了"}));
    const QStringList replies = textsOf(*model, ChatMessageSender::Bot);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_FALSE(replies[0].isEmpty()); // the part that was shown stays
    EXPECT_TRUE(replies[1].contains("吃"));
    EXPECT_EQ(streamingBotRows(*model), 0);
    // The second message is in the list with the round it was sent in.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->messageAt(row).text.text() == "算了，我去吃饭了") {
            EXPECT_EQ(model->messageAt(row).reqId.toStdString(), frames[2].req_id());
        }
    }
}

TEST_F(ChatRoom, MessagesParkedBehindACancelGoOutWhenTheReplyFinishesFirst)
{
    setPace(2, 60);
    ASSERT_TRUE(openRoomWhileAReplyShows());
    // The cancel waits at the server while the reply runs to its end.
    server.fault("SendMessageFullStream", {.hold = true});
    // The first of these sends the cancel and waits behind it; the second finds a cancel already
    // under way and joins the wait without sending another.
    say("谢谢你");
    say("晚安");
    // The held cancel cannot have ended this round, so the reply must have come to its own end.
    ASSERT_TRUE(test::waitUntil([&] { return finishedRounds >= 1; }));
    server.release();
    ASSERT_TRUE(replyFinished(2));

    const auto frames = sentFrames();
    // Four messages and cancels would make four frames if sent singly. There are three because
    // both parked messages share the last one, as two elements in the order they were said.
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[1].send_event(), common::SEND_EVENT_CANCEL);
    const auto& parked = frames[2].msg_info().msg_detail().msg_elements();
    ASSERT_EQ(parked.size(), 2);
    EXPECT_EQ(parked[0].text().text(), "谢谢你");
    EXPECT_EQ(parked[1].text().text(), "晚安");
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::User),
              (QStringList{"聊聊游戏吧", "谢谢你", "晚安"}));
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::Bot).size(), 2);
    // The late answer to the cancel does not end the round that the parked messages began.
    EXPECT_EQ(log.count("忽略重复的结束事件"), 1);
    // Two rounds, not three: the first reply and the answer to the parked pair. The released
    // cancel adds none.
    EXPECT_EQ(finishedRounds, 2);
}

TEST_F(ChatRoom, AnotherCharacterPickedWhileACancelIsAwaitedTakesTheNextMessageAtOnce)
{
    setPace(1, 150);
    ASSERT_TRUE(openRoomWhileAReplyShows());
    // The cancel's answer comes only once the first room is left, and names that room.
    server.fault("SendMessageFullStream", {.hold = true});
    say("谢谢你");
    // Frame 1 is the opening message and frame 2 the cancel. Waiting for both makes sure the
    // cancel is held at the server before the room is left.
    server.waitFor("SendMessageFullStream", 2);
    QSignalSpy failed(room.get(), &ChatRoomViewModel::sendFailed);
    QSignalSpy ready(room.get(), &ChatRoomViewModel::chatRoomReady);
    nexo::qz::common::ChatRoomInfo other;
    other.set_agent_id("A03a809d63b42845fd1cab955c6942ac7");
    room->startChat(other);
    ASSERT_TRUE(test::waitUntil([&] { return ready.size() == 1; }));
    // The parked message belongs to the room being left, so it is reported as failed and not
    // carried over to the next character.
    EXPECT_EQ(failed.size(), 1) << "what waited for the cancel was never sent";
    server.release();
    server.waitFor("SendMessageFullStream", 2);

    say("你好");
    // The third frame is the new message itself. If the old cancel still counted as pending, the
    // message would stay parked and this wait would run out.
    ASSERT_TRUE(test::waitUntil([&] { return sentFrames().size() == 3; }));
    const auto frames = sentFrames();
    EXPECT_EQ(textOf(frames[2]), "你好");
    EXPECT_EQ(frames[2].msg_info().chat_room_id(), room->roomInfo().chat_room_id());
    EXPECT_NE(frames[2].send_event(), common::SEND_EVENT_CANCEL);
    // The first room's rows are gone, including the message that was never sent.
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::User), QStringList{"你好"});
}

TEST_F(ChatRoom, WithoutAConnectionEachSendLeavesANoticeUntilItConnects)
{
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(kAgentId);
    // This room already has an id, so unlike in openRoom none has to be made for it.
    info.set_chat_room_id("room-u1001-lin");
    say("你好");
    say("你好");
    // Both sends leave their own notice, so two equal ones in a row are not merged.
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::System),
              (QStringList{"未连接，无法发送消息", "未连接，无法发送消息"}));
    room->startChat(info);
    // An empty list means that the notices went away, and that the two messages were not kept to
    // be shown later.
    ASSERT_TRUE(test::waitUntil([&] { return room->messageModel()->rowCount() == 0; }));
    EXPECT_TRUE(sentFrames().isEmpty());
}

TEST_F(ChatRoom, AFailedSendIsReportedAndDoesNotLeaveTheRoundGenerating)
{
    // Connected, but no room is open: nothing can be sent.
    mainWs->open();
    // The socket is opened directly, without startChat, so the view model is connected but has no
    // room id. That gets the send past the connection check and makes it fail on the missing room.
    ASSERT_TRUE(test::waitUntil([&] { return mainWs->isConnected(); }));
    QSignalSpy failed(room.get(), &ChatRoomViewModel::sendFailed);
    say("你好");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), "消息发送失败");
    // If the failed send left the round generating, the next message would be treated as one sent
    // in the middle of a reply.
    EXPECT_FALSE(room->generating());
    EXPECT_EQ(log.count("sendMessage: chatRoomId 为空，取消发送"), 1);
}

TEST_F(ChatRoom, GarbageAndStrangersOnTheSocketChangeNothing)
{
    setPace(4, 10);
    openRoom();
    // The bad input reaches a different depth each time: bytes that are not a Reply, a Reply whose
    // buffer is not a push, a well-formed message for another room, and a Reply with an error
    // code.
    server.sendFrame("\xff\xfe garbage");
    nexo::qz::e_connect_server::Reply badPush;
    badPush.set_buffer("\xff\xff\xff");
    server.sendFrame(QByteArray::fromStdString(badPush.SerializeAsString()));
    nexo::qz::e_chat_server::SendMessageRsp stranger;
    // A finish event is the telling choice here: had the stranger been accepted, it would have
    // added a row or ended a round, and the two zero checks below would catch it.
    stranger.set_msg_event(common::MSG_EVENT_FINISH);
    stranger.mutable_msg_info()->set_chat_room_id("room-u1001-other");
    auto* element = stranger.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
    element->set_msg_type(common::MSG_TYPE_TEXT);
    element->set_element_msg_id(77);
    element->mutable_text()->set_text("不属于这个房间");
    server.push(common::ETT_CHAT_MESSAGE, stranger);
    nexo::qz::e_connect_server::Reply refused;
    refused.set_fun_ret(-1000001);
    server.sendFrame(QByteArray::fromStdString(refused.SerializeAsString()));

    ASSERT_TRUE(
        test::waitUntil([&] { return log.count("is not a message of this chatroom") == 1; }));
    EXPECT_EQ(log.count("Reply 反序列化失败"), 1);
    EXPECT_EQ(log.count("PushMsg 反序列化失败"), 1);
    EXPECT_EQ(log.count("Reply 返回错误: fun_ret=-1000001"), 1);
    EXPECT_EQ(room->messageModel()->rowCount(), 0);
    EXPECT_EQ(finishedRounds, 0);

    // An ordinary exchange afterwards shows that the socket and the current round outlived the bad
    // frames.
    say("你好");
    ASSERT_TRUE(replyFinished());
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::Bot).size(), 1);
}

TEST_F(ChatRoom, AServerThatDiesMidReplyLeavesTheRoomReadyToTalkWhenItIsBack)
{
    setPace(1, 150);
    ASSERT_TRUE(openRoomWhileAReplyShows());
    server.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !mainWs->isConnected(); }));
    // The reply never sent its end, so losing the socket has to clear the generating state and the
    // streaming row by itself.
    EXPECT_FALSE(room->generating());
    EXPECT_EQ(streamingBotRows(*room->messageModel()), 0);

    // The fixture sets a reconnect time of 200 ms, so the socket comes back without help from the
    // test. The history line then stands at 2: one from openRoom and one from the return.
    server.start();
    // The newest page of history replaces the rows once the socket is back.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("条历史消息 (isInitial=1)") == 2; }));
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::User), QStringList{"聊聊游戏吧"});
    setPace(4, 10);
    say("我回来了，继续吧");
    ASSERT_TRUE(replyFinished());
    const auto frames = sentFrames();
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(textOf(frames.back()), "我回来了，继续吧");
    // The interrupted round was given up when the socket dropped, so the new message goes out as
    // it is, with no cancel and no parking.
    EXPECT_NE(frames.back().send_event(), common::SEND_EVENT_CANCEL);
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::User),
              (QStringList{"聊聊游戏吧", "我回来了，继续吧"}));
    EXPECT_FALSE(textsOf(*room->messageModel(), ChatMessageSender::Bot).value(0).isEmpty());
}

TEST_F(ChatRoom, WhatWasSaidIsThereAfterTheProgramAndTheServerRestart)
{
    setPace(4, 10);
    openRoom();
    say("你好");
    ASSERT_TRUE(replyFinished());
    // Kept as a copy, because the model goes away with the room and the reloaded rows are compared
    // with this text.
    const QStringList replies = textsOf(*room->messageModel(), ChatMessageSender::Bot);

    room.reset();
    connection.reset();
    server.kill();
    server.start();
    // The server is already running again at this point, so the short reconnect time of the
    // fixture is not needed.
    connection = std::make_unique<MainConnection>();
    mainWs = connection->client();
    room = std::make_unique<lumiaro::ChatRoomViewModel>(connection.get(), play, callVolume,
                                                        globalVolume, nullptr);
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(kAgentId);
    room->startChat(info);
    // The log spans both lives of the program: the first history page came from openRoom, the
    // second from the room made here.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("条历史消息 (isInitial=1)") == 2; }));

    const auto* model = room->messageModel();
    EXPECT_EQ(textsOf(*model, ChatMessageSender::User), QStringList{"你好"});
    EXPECT_EQ(textsOf(*model, ChatMessageSender::Bot), replies);
    // At least a time divider, the user's message and the reply, with the divider on top.
    ASSERT_GE(model->rowCount(), 3);
    EXPECT_EQ(model->messageAt(0).sender, ChatMessageSender::TimeDivider);
}

TEST_F(ChatRoom, ARoomOpenedWhileTheServerIsUnreachableLoadsItsHistoryAndRedDotsOnceItConnects)
{
    setPace(4, 10);
    openRoom();
    say("你好");
    ASSERT_TRUE(replyFinished());
    // Taken by value before the room is destroyed. It includes the room id, so the second start
    // reopens the same room.
    const nexo::qz::common::ChatRoomInfo info = room->roomInfo();
    room.reset();
    connection.reset();
    // Mail that came while the program was closed.
    server.control(
        "red_dot",
        {{"user", test::kDemoUser}, {"position", int(common::RED_POS_SITE_MSG)}, {"shown", true}});

    // The program starts on its stored room while the network is down.
    const int connects = log.count("WebSocket 首次连接成功");
    // The server has to be down before the connection is made, so that the history request, the
    // red dot request and the socket all fail at first.
    server.kill();
    connection = std::make_unique<MainConnection>(
        nullptr, NyoWebSocketClient::Timeouts{.reconnect = std::chrono::milliseconds(200)});
    mainWs = connection->client();
    room = std::make_unique<lumiaro::ChatRoomViewModel>(connection.get(), play, callVolume,
                                                        globalVolume, nullptr);
    RedDotService dots;
    room->setRedDots(&dots);
    dots.fetchRedDotInfo({});
    room->startChat(info);
    // Goes on when history and red dots have each failed once and the socket at least twice. The
    // second socket error shows that it keeps trying, which the recovery below depends on.
    ASSERT_TRUE(test::waitUntil([&] {
        return log.count("获取聊天历史失败") == 1 && log.count("fetchRedDotInfo network error") == 1
               && log.count("m_mainWsClient errorOccurred") >= 2;
    }));
    ASSERT_EQ(log.count("WebSocket 首次连接成功"), connects);

    server.start();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("条历史消息 (isInitial=1)") == 2; }));
    // One connection and one catch-up line: the requests that failed are made again once the
    // socket is up, and not repeated after that.
    EXPECT_EQ(log.count("WebSocket 首次连接成功"), connects + 1);
    EXPECT_EQ(log.count("开房时未取到最新历史，连接后补拉历史和红点"), 1);
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::User), QStringList{"你好"});
    // The first fetch failed, so the dot can show up here only through a later one.
    EXPECT_TRUE(test::waitUntil([&] { return dots.hasRedDot(common::RED_POS_SITE_MSG); }));
}

TEST_F(ChatRoom, AReplyThatFailsModerationLeavesTheListAndDoesNotReturn)
{
    setPace(4, 10);
    openRoom();
    QSignalSpy failed(room.get(), &ChatRoomViewModel::auditFailed);
    // Records the order of the states as well as their number: Failed has to come first, then the
    // return to Normal.
    QSignalSpy states(room.get(), &ChatRoomViewModel::auditStateChanged);
    say("发一张图片吧 安审-101");
    ASSERT_TRUE(replyFinished());
    EXPECT_TRUE(textsOf(*room->messageModel(), ChatMessageSender::Bot).isEmpty());
    EXPECT_EQ(failed.size(), 1);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0][0].value<ChatRoomViewModel::AuditState>(), ChatRoomViewModel::Failed);
    EXPECT_EQ(states[1][0].value<ChatRoomViewModel::AuditState>(), ChatRoomViewModel::Normal);

    say("再发一张图片");
    // The round that failed moderation was counted as finished, so this reply ends round 2.
    ASSERT_TRUE(replyFinished(2));
    // Counts pictures over the whole list. Two were asked for and one is expected, so the
    // withdrawn one must not come back along with the second reply.
    int pictures = 0;
    for (int row = 0; row < room->messageModel()->rowCount(); ++row)
        pictures += room->messageModel()->messageAt(row).msgType == common::MSG_TYPE_IMAGE;
    EXPECT_EQ(pictures, 1);
}

TEST_F(ChatRoom, WhatIsSaidBeforeTheNewestPageLandsStaysOnceBelowIt)
{
    // One character every 120 ms keeps the reply streaming while the history page lands.
    setPace(1, 120);
    server.fault("GetChatHistory", {.hold = true});
    nexo::qz::common::ChatRoomInfo info;
    info.set_agent_id(kAgentId);
    room->startChat(info);
    // openRoom cannot be used here: it waits for the history page, which is being held.
    ASSERT_TRUE(test::waitUntil(
        [&] { return mainWs->isConnected() && !room->roomInfo().chat_room_id().empty(); }));

    say("你好");
    ASSERT_TRUE(replyShowing());
    // The page is answered now: it holds what was said, but not the reply still streaming.
    server.release("GetChatHistory");
    ASSERT_TRUE(test::waitUntil([&] { return log.count("条历史消息 (isInitial=1)") > 0; }));
    const auto* model = room->messageModel();
    // The message is now known from two sides, the local row and the page, and has to end up as
    // one row. The streaming reply is not in the page, so it must survive the rows being replaced.
    EXPECT_EQ(textsOf(*model, ChatMessageSender::User), QStringList{"你好"});
    EXPECT_EQ(textsOf(*model, ChatMessageSender::Bot).size(), 1);

    // The rest of the reply may come faster now, as the page has already landed in the middle of
    // it.
    setPace(8, 10);
    ASSERT_TRUE(replyFinished());
    EXPECT_EQ(textsOf(*model, ChatMessageSender::User), QStringList{"你好"});
    const QStringList replies = textsOf(*model, ChatMessageSender::Bot);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_FALSE(replies[0].isEmpty());
    EXPECT_TRUE(textsOf(*model, ChatMessageSender::System).isEmpty());
}

TEST_F(ChatRoom, AStreamingRowWithoutAnElementIdStopsInPlaceWhenTheSocketDrops)
{
    openRoom();
    // Built by hand so that the text element carries no element_msg_id, then passed straight to
    // the handler. With no id to find the row by, the row must still be closed when the socket
    // drops.
    nexo::qz::e_chat_server::SendMessageRsp rsp;
    rsp.set_msg_event(common::MSG_EVENT_TXT_GENERATING);
    rsp.set_req_id(room->reqId().toStdString());
    rsp.mutable_msg_info()->set_chat_room_id(room->roomInfo().chat_room_id());
    rsp.mutable_msg_info()->set_sender_id(kAgentId);
    auto* element = rsp.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
    element->set_msg_type(common::MSG_TYPE_TEXT);
    element->mutable_text()->set_text("说到一半");
    room->handleSendMessageRsp(rsp, 1);
    ASSERT_EQ(streamingBotRows(*room->messageModel()), 1);

    server.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !mainWs->isConnected(); }));
    // The text and the row stay as they were; just the streaming mark goes.
    EXPECT_EQ(textsOf(*room->messageModel(), ChatMessageSender::Bot), QStringList{"说到一半"});
    EXPECT_EQ(streamingBotRows(*room->messageModel()), 0);
}

TEST_F(ChatRoom, TheFriendGuideComesInTheFifthRoundUnlessThisUserHasSeenIt)
{
    openRoom();
    QSignalSpy guide(room.get(), &ChatRoomViewModel::addFriendGuideShouldShow);
    // Ends the current round with a cancel event, without saying anything. The request id is read
    // anew on each call, because the round that ends takes its id with it.
    const auto endRound = [&] {
        nexo::qz::e_chat_server::SendMessageRsp rsp;
        rsp.set_msg_event(common::MSG_EVENT_CANCEL);
        rsp.set_req_id(room->reqId().toStdString());
        rsp.mutable_msg_info()->set_chat_room_id(room->roomInfo().chat_room_id());
        room->handleSendMessageRsp(rsp, 1);
    };
    // The room opens in round 1 and the loop variable names the round each call leads to, so six
    // calls go from 2 to 7. Going past the fifth round shows that the guide is not offered twice
    // in one visit.
    for (int round = 2; round <= 7; ++round)
        endRound();
    ASSERT_EQ(guide.size(), 1);
    EXPECT_EQ(guide[0][0].toString(), kAgentId);

    // The page remembers it for the signed-in user; the next visit does not offer it again.
    UserConfig::setUserId(UserSession::instance().userId());
    ASSERT_TRUE(UserConfig::setAddFriendGuideShown(kAgentId));
    room->startChat(room->roomInfo());
    for (int round = 2; round <= 6; ++round)
        endRound();
    // Starting the room again sets the count back to 1, and five ended rounds make 6. The fifth
    // round has therefore been passed a second time with no new guide.
    EXPECT_EQ(room->chatRound(), 6);
    EXPECT_EQ(guide.size(), 1);
    // The user id is set on the class and not on an object of this test, so it is cleared before
    // other tests run.
    UserConfig::setUserId({});
}
