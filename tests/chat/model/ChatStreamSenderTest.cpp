/*
 * Checks the frame that the sender builds from message elements, a request id, the room, a voice
 * session id and the play status, and that nothing is sent without a socket. The first test builds
 * one frame while idle and one as a cancel during play, for the same room, so the fields that
 * differ show what each input controls. No server is involved.
 */
#include "chat/model/ChatStreamSender.h"
#include "chat/model/MessageBuilders.h"
#include "game/BuddyPlayStatus.h"

#include <gtest/gtest.h>

using lumiaro::ChatStreamSender;
namespace common = nexo::qz::common;

TEST(ChatStreamSender, TheFrameNamesTheRoomTheRoundAndThePlaySession)
{
    common::ChatRoomInfo room;
    room.set_chat_room_id("room-u1001-lin");
    room.set_agent_id("A1");
    const QList<common::MsgElement> elements = {
        lumiaro::toSendElement(lumiaro::buildOutgoingChatMessage("一", 1, 1, 0)),
        lumiaro::toSendElement(lumiaro::buildOutgoingChatMessage("二", 1, 1, 0))};

    lumiaro::buddy::BuddyPlayStatus play;
    // The false means this is not a cancel, and the empty braces stand for no voice session, so
    // voice_session_id stays empty below.
    const auto idle = ChatStreamSender::buildRequest(elements, "1700", false, room, {}, play);
    EXPECT_EQ(idle.req_id(), "1700");
    EXPECT_EQ(idle.agent_id(), "A1");
    EXPECT_TRUE(idle.is_gen_voice());
    EXPECT_EQ(idle.send_event(), common::SEND_EVENT_INIT);
    EXPECT_FALSE(idle.msg_info().is_cancel());
    EXPECT_EQ(idle.msg_info().msg_detail().msg_elements_size(), 2);
    EXPECT_FALSE(idle.msg_info().msg_detail().has_stream_msg_element());
    EXPECT_EQ(idle.scene(), common::CHAT_SCENE_CHAT);
    EXPECT_TRUE(idle.ext_info().empty());
    EXPECT_TRUE(idle.voice_session_id().empty());
    EXPECT_TRUE(idle.kelvo_session_id().empty());

    play.beginSession("game-7");
    play.SetPlaying(true);
    const auto playing = ChatStreamSender::buildRequest({ChatStreamSender::cancelElement()}, "1701",
                                                        true, room, "call-1", play);
    // The frame already holds its own values, so stopping play here does not alter what is checked
    // next.
    play.StopPlaying();
    EXPECT_EQ(playing.scene(), common::CHAT_SCENE_KELVO);
    EXPECT_EQ(playing.send_event(), common::SEND_EVENT_CANCEL);
    EXPECT_TRUE(playing.msg_info().is_cancel());
    EXPECT_EQ(playing.voice_session_id(), "call-1");
    EXPECT_FALSE(playing.kelvo_session_id().empty());
    // Stops the test on a wrong count, before at() is asked for a key that might not be there.
    ASSERT_EQ(playing.ext_info().size(), 4u);
    EXPECT_EQ(playing.ext_info().at("GAME_ID"), "game-7");
    EXPECT_EQ(playing.ext_info().at("SCREEN_PERMISSION"), "0");
    const common::MsgElement& cancel = playing.msg_info().msg_detail().msg_elements(0);
    EXPECT_EQ(cancel.cmd().terminate().cmd_content(), "interrupt");
}

TEST(ChatStreamSender, NothingGoesOutWithoutAConnectedSocket)
{
    const lumiaro::buddy::BuddyPlayStatus play;
    const ChatStreamSender sender(nullptr, play);
    EXPECT_FALSE(sender.isConnected());
    common::ChatRoomInfo room;
    // The id is set so that a missing room cannot be the reason for the refusal.
    room.set_chat_room_id("room-u1001-lin");
    EXPECT_FALSE(sender.dispatchSendMessageReq({}, "1", false, nullptr, room, {}));
}
