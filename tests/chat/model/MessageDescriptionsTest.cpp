/*
 * Pins down the exact one-line text that the describe functions make from protobuf messages and
 * chat rows. Most checks compare whole strings, so a changed space, field order or label fails
 * here. The picture checks also depend on state outside the message: a process-wide probe and the
 * shared BubblePixmapCache, which is asked when no probe is set, so their steps must run in the
 * order given.
 */
#include "chat/model/MessageDescriptions.h"
#include "ui/cache/BubblePixmapCache.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace common = nexo::qz::common;
using nexo::qz::e_chat_server::SendMessageRsp;

TEST(MessageDescriptions, AResponseReadsAsOneLine)
{
    SendMessageRsp rsp;
    rsp.set_msg_event(common::MSG_EVENT_FINISH);
    rsp.set_req_id("17");
    EXPECT_EQ(
        lumiaro::describeSendMessageRsp(rsp),
        "SendMessageRsp{ retStatus=<none>, msgEvent=MSG_EVENT_FINISH, reqId=17 | msgInfo={ "
        "msgTime=0 msgId=0 senderId= chatRoomId= chatMode=CHAT_MODE_TXT | msgDetail={  } } }");

    rsp.mutable_ret_status()->set_ret_code(-101);
    rsp.mutable_ret_status()->set_ret_msg("审");
    // 500 has no named enum value, so the text must fall back to UNKNOWN instead of failing.
    rsp.set_msg_event(static_cast<common::MsgEvent>(500));
    rsp.mutable_msg_info()->set_is_cancel(true);
    // Just the front is compared, because the rest repeats the msgInfo part checked above.
    const std::string start =
        "SendMessageRsp{ retStatus=(code=-101 msg=\"审\"), msgEvent=UNKNOWN, reqId=17 | ";
    EXPECT_EQ(lumiaro::describeSendMessageRsp(rsp).substr(0, start.size()), start);
    EXPECT_NE(lumiaro::describeSendMessageRsp(rsp).find("CHAT_MODE_TXT CANCELLED |"),
              std::string::npos);
}

TEST(MessageDescriptions, ElementsListInOrderWithTheStreamLast)
{
    common::MsgDetail detail;
    EXPECT_EQ(lumiaro::describeMsgDetail(detail), "");
    // The stream element is set first yet must still be listed last once ordinary elements exist.
    // Its video type is printed as UNKNOWN.
    detail.mutable_stream_msg_element()->set_msg_type(common::MSG_TYPE_VIDEO);
    detail.mutable_stream_msg_element()->set_is_cancel(true);
    EXPECT_EQ(lumiaro::describeMsgDetail(detail), "stream: [UNKNOWN elemId=0 CANCELLED]");

    auto* text = detail.add_msg_elements();
    text->set_msg_type(common::MSG_TYPE_TEXT);
    text->set_element_msg_id(3);
    // 250 characters are cut to 200 and marked as truncated.
    text->mutable_text()->set_text(std::string(250, 'a'));
    auto* targets = detail.add_msg_elements();
    targets->set_msg_type(common::MSG_TYPE_TARGET_LIST);
    // Five targets give the count 5, but just the first three names and an ellipsis.
    for (const char* name : {"a", "b", "c", "d", "e"})
        targets->mutable_target_list()->add_targets()->set_target(name);
    EXPECT_EQ(
        lumiaro::describeMsgDetail(detail),
        "element[0]: [MSG_TYPE_TEXT elemId=3 text=\"" + std::string(200, 'a')
            + "...(truncated)\"], element[1]: [MSG_TYPE_TARGET_LIST elemId=0 targets=5 [a, b, "
              "c, ...]], stream: [UNKNOWN elemId=0 CANCELLED]");
}

TEST(MessageDescriptions, BodiesFollowTheTypeNotTheContent)
{
    common::MsgElement element;
    element.set_msg_type(common::MSG_TYPE_IMAGE);
    // The element holds text but claims to be an image, so the image fields are printed with their
    // defaults and the text is left out.
    element.mutable_text()->set_text("not a picture");
    EXPECT_EQ(lumiaro::describeMsgElement(element),
              "[MSG_TYPE_IMAGE elemId=0 url= audit=0 gen=GEN_STATUS_INIT]");

    // A string of exactly the limit is copied whole, without the truncation mark; the cut starts
    // at 201 characters.
    std::string exact(200, 'x');
    std::string cut;
    lumiaro::appendTruncated(cut, exact, 200);
    EXPECT_EQ(cut, exact);
}

TEST(MessageDescriptions, ChatRowsNameTheirSender)
{
    // The numbers are cast to the sender enum. 9 lies outside it and must read as Unknown.
    const struct {
        int sender;
        const char* name;
    } cases[] = {{0, "User"}, {3, "TimeSep"}, {4, "AntiAddiction"}, {9, "Unknown"}};
    for (const auto& [sender, name] : cases) {
        lumiaro::ChatMessage message;
        message.sender = static_cast<lumiaro::ChatMessageSender>(sender);
        message.feedbackRating = 4;
        EXPECT_EQ(lumiaro::describeChatMessage(message),
                  std::string("ChatMessage{ role=") + name
                      + " msgType=MSG_TYPE_TEXT msgId=0 elemId=0 ts=0 text=\"\" feedback=4 }");
    }

    lumiaro::ChatMessage picture;
    picture.msgType = common::MSG_TYPE_IMAGE;
    picture.image.set_image_url("https://p");
    lumiaro::setLoadedImageProbe([](const std::string& url) { return url == "https://p"; });
    EXPECT_NE(lumiaro::describeChatMessage(picture).find("loadStatus=Loaded"), std::string::npos);
    // An empty function takes the probe away. This check has to come before the cache is filled
    // below, or the picture would count as loaded.
    lumiaro::setLoadedImageProbe({});
    EXPECT_NE(lumiaro::describeChatMessage(picture).find("loadStatus=NotLoaded"),
              std::string::npos);
    // Without a probe the bubbles' own picture cache answers.
    QPixmap pixels(4, 4);
    pixels.fill(Qt::red);
    BubblePixmapCache::instance().insert("https://p", pixels, pixels);
    EXPECT_NE(lumiaro::describeChatMessage(picture).find("loadStatus=Loaded"), std::string::npos);
    // The failure flag on the row outranks the picture that is still in the cache.
    picture.imageLoadFailed = true;
    EXPECT_NE(lumiaro::describeChatMessage(picture).find("loadStatus=Failed"), std::string::npos);
}

TEST(MessageDescriptions, ARoomShowsItsBackgroundsOnlyWhenSet)
{
    common::ChatRoomInfo room;
    room.set_name("林汐");
    room.set_chat_room_id("r");
    room.set_agent_id("A");
    EXPECT_EQ(lumiaro::describeChatRoomInfo(room),
              "ChatRoomInfo{ name=\"林汐\" chatRoomId=r agentId=A }");
    room.set_bg_img("https://bg");
    EXPECT_EQ(lumiaro::describeChatRoomInfo(room),
              "ChatRoomInfo{ name=\"林汐\" chatRoomId=r agentId=A bgImg=https://bg }");
}
