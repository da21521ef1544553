/*
 * Feeds hand-built server responses straight into a chat room view model and checks the rows,
 * signals and log lines that come out. The fixture joins one room, builds responses for the round
 * in progress and reads the message list back without its time dividers. State carries over from
 * one response to the next within a test: a final response ends the round and gives the room a new
 * request id, so the order of the calls matters. The log stands in for what the model does not
 * expose, such as playback and ignored responses.
 */
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"

#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using lumiaro::ChatMessage;
using lumiaro::ChatMessageSender;
using lumiaro::ChatRoomViewModel;
using Rsp = nexo::qz::e_chat_server::SendMessageRsp;
namespace common = nexo::qz::common;

namespace {

constexpr const char* kRoom = "room-u1001-lin";
// Second argument of handleSendMessageRsp. Reply texts that arrive under 1 become rows; under 3
// the round is for the voice only and the same texts add none.
constexpr int kChatPush = 1;
constexpr int kInteractivePush = 3;

/// The room's responses, scripted: no socket, so that each one arrives exactly as written.
class StreamedReply : public testing::Test {
protected:
    // The room has to be joined before a response is handled, since responses are checked against
    // its id. The agent id given here is the one response() puts in as the sender.
    StreamedReply()
    {
        common::ChatRoomInfo info;
        info.set_chat_room_id(kRoom);
        info.set_agent_id("A1");
        room.applyRoomInfoAndConnect(info);
        QObject::connect(&room, &ChatRoomViewModel::auditStateChanged,
                         [this](ChatRoomViewModel::AuditState state) { audits.append(state); });
    }

    // Builds a response for the round in progress. The request id is read from the room at the
    // moment of the call, so a response built earlier and sent again after its round has ended
    // still carries the old id. Each pair becomes one text element: {5, "你"} gives element id 5
    // with that text. An empty list leaves a response without elements, and retCode 0 leaves the
    // return status unset.
    Rsp response(int event, std::initializer_list<std::pair<qint64, std::string>> texts = {},
                 int retCode = 0)
    {
        Rsp rsp;
        rsp.set_msg_event(static_cast<common::MsgEvent>(event));
        rsp.set_req_id(room.reqId().toStdString());
        rsp.mutable_msg_info()->set_sender_id("A1");
        rsp.mutable_msg_info()->set_msg_time(1000);
        for (const auto& [id, text] : texts) {
            auto* element = rsp.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
            element->set_msg_type(common::MSG_TYPE_TEXT);
            element->set_element_msg_id(id);
            element->mutable_text()->set_text(text);
        }
        if (retCode != 0)
            rsp.mutable_ret_status()->set_ret_code(retCode);
        return rsp;
    }

    /// The rows of messages and notices; the time dividers between them are left out.
    QList<ChatMessage> messages() const
    {
        QList<ChatMessage> found;
        const auto* model = room.messageModel();
        for (int index = 0; index < model->rowCount(); ++index) {
            if (model->messageAt(index).sender != ChatMessageSender::TimeDivider)
                found.append(model->messageAt(index));
        }
        return found;
    }
    // value() yields a default message for an index outside the list, so a missing row fails an
    // expectation instead of ending the test run.
    ChatMessage row(int index) const { return messages().value(index); }
    int rows() const { return int(messages().size()); }

    // Members are built in this order and destroyed in reverse. The log is already capturing when
    // the room is constructed, and the play status and both volume services exist before the room
    // that receives them and go after it.
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    QList<ChatRoomViewModel::AuditState> audits;
};

} // namespace

TEST_F(StreamedReply, AGrowingElementKeepsOneRowThatIsFinalAtTheEnd)
{
    // Read before the first response, because the final one moves the room on to a new id while
    // the row must keep the id of the round it belongs to.
    const QString round = room.reqId();
    QSignalSpy finished(&room, &ChatRoomViewModel::replyRoundFinished);
    QSignalSpy floatText(&room, &ChatRoomViewModel::floatTextUpdated);
    QList<bool> streaming;
    // The three responses name the same element 5 and carry the whole text so far, not a
    // continuation, so the row's text is replaced each time and ends as the third one. Event 10
    // leaves the row streaming; event 100 makes it final and finishes the round.
    for (const auto& [event, text] : {std::pair{10, "你"}, {10, "你好"}, {100, "你好呀"}}) {
        room.handleSendMessageRsp(response(event, {{5, text}}), kChatPush);
        streaming.append(row(0).streaming);
    }
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0).text.text(), "你好呀");
    EXPECT_EQ(row(0).sender, ChatMessageSender::Bot);
    EXPECT_EQ(row(0).chatRoomId, kRoom);
    EXPECT_EQ(row(0).reqId, round);
    EXPECT_EQ(streaming, (QList<bool>{true, true, false}));
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(floatText.size(), 3);
    EXPECT_NE(room.reqId(), round);
}

TEST_F(StreamedReply, AReplyRejectedByModerationIsNeitherShownNorReadOut)
{
    room.handleSendMessageRsp(response(10, {{5, "部分"}}), kChatPush);
    // The partial text has to be on screen first: the rejection must take away a row that is
    // already there, not just hold back new ones.
    ASSERT_EQ(rows(), 1);
    QSignalSpy failed(&room, &ChatRoomViewModel::auditFailed);

    Rsp rejected = response(100, {{5, "全部"}, {6, "图"}}, -101);
    // Both elements get a voice address, since without one the missing playback line further down
    // would say nothing about the rejection.
    for (auto& element : *rejected.mutable_msg_info()->mutable_msg_detail()->mutable_msg_elements())
        element.mutable_text()->mutable_voice()->set_tts_url("https://tts.invalid/rejected.mp3");
    room.handleSendMessageRsp(rejected, kChatPush);
    EXPECT_EQ(rows(), 0);
    // Nor is it read out.
    EXPECT_EQ(log.count("带语音的文本消息"), 0);
    // Later frames of the same elements stay out too.
    room.handleSendMessageRsp(response(10, {{5, "全部"}}), kChatPush);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(failed.size(), 1);
    // The rejection is a passing state: Failed is followed by Normal, and the late frame of
    // element 5 adds neither a state nor a second auditFailed.
    EXPECT_EQ(audits, (QList{ChatRoomViewModel::Failed, ChatRoomViewModel::Normal}));
    EXPECT_EQ(log.count("Bot回复安审不通过(A): ret_code=-101"), 1);

    // The next round's reply speaks as usual.
    Rsp spoken = response(100, {{7, "好的"}});
    spoken.mutable_msg_info()
        ->mutable_msg_detail()
        ->mutable_msg_elements(0)
        ->mutable_text()
        ->mutable_voice()
        ->set_tts_url("https://tts.invalid/spoken.mp3");
    room.handleSendMessageRsp(spoken, kChatPush);
    EXPECT_EQ(log.count("带语音的文本消息[0]: tts_url=https://tts.invalid/spoken.mp3"), 1);
}

TEST_F(StreamedReply, ModerationOfTheUsersPictureMarksItsRow)
{
    // Event 310 without an error code passes the picture. In the second case the event is an
    // ordinary 10 and the code -104 alone makes the picture rejected and shown as broken.
    const struct {
        int event, retCode, status;
        bool broken;
    } cases[] = {
        {310, 0, common::AUDIT_STATUS_PASS, false},
        {10, -104, common::AUDIT_STATUS_NOT_PASS, true},
    };
    for (const auto& [event, retCode, status, broken] : cases) {
        // Row 0 must be this case's picture; without the clearing, the one from the case before
        // would still be there.
        room.messageModel()->clear();
        ChatMessage picture;
        picture.sender = ChatMessageSender::User;
        picture.msgType = common::MSG_TYPE_IMAGE;
        picture.image.set_audit_status(common::AUDIT_STATUS_AUDITING);
        // The request id is what ties a verdict to the picture, as the response itself names no
        // element.
        picture.reqId = room.reqId();
        room.messageModel()->upsertMessage(picture);

        room.handleSendMessageRsp(response(event, {}, retCode), kChatPush);
        EXPECT_EQ(row(0).image.audit_status(), status) << event;
        EXPECT_EQ(row(0).imageLoadFailed, broken) << event;
    }
    // A round without the picture: the failure lists the rows and marks none.
    room.handleSendMessageRsp(
        [&] {
            Rsp rsp = response(10, {}, -104);
            rsp.set_req_id("another round");
            return rsp;
        }(),
        kChatPush);
    // The picture of the second case is still the only row, hence modelSize=1, and its request id
    // differs from the one asked for.
    EXPECT_EQ(log.count("裂图标记失败：未找到匹配的图片消息, reqId=another round, modelSize=1"), 1);
}

TEST_F(StreamedReply, ResponsesOfAnotherRoomOrOnlyForTheVoiceShowNothing)
{
    Rsp stranger = response(100, {{5, "别人的"}});
    stranger.mutable_msg_info()->set_chat_room_id("room-u1001-yu");
    QSignalSpy finished(&room, &ChatRoomViewModel::replyRoundFinished);
    room.handleSendMessageRsp(stranger, kInteractivePush);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(finished.size(), 0);
    // The round counts as voice-only here although the only response so far was the stranger's,
    // which neither added a row nor finished the round.
    EXPECT_TRUE(room.audioOnlyRound());

    room.handleSendMessageRsp(response(10, {{5, "只说不写"}}), kInteractivePush);
    EXPECT_EQ(rows(), 0);
    room.handleSendMessageRsp(response(100, {{5, "只说不写"}}), kInteractivePush);
    EXPECT_EQ(rows(), 0);
    // Only the final response of the room's own finishes the round, and with it the voice-only
    // flag is dropped.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(room.audioOnlyRound());
}

TEST_F(StreamedReply, ElementsMergeWithTheRowsTheyName)
{
    Rsp picture = response(100);
    auto* image = picture.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
    image->set_msg_type(common::MSG_TYPE_IMAGE);
    image->set_element_msg_id(8);
    image->mutable_image()->set_image_url("https://old");
    room.handleSendMessageRsp(picture, kChatPush);
    // Puts the row into the state of a picture that failed to load but has audio. Upserting the
    // changed copy replaces the row it was taken from, as the count of 1 below confirms.
    ChatMessage failed = row(0);
    failed.imageLoadFailed = true;
    failed.voiceAudio = "pcm";
    failed.hasVoice = true;
    room.messageModel()->upsertMessage(failed);

    // The element's own id is 9; the row to change is named by the target inside the payload.
    const auto update = [&](qint64 target) {
        Rsp rsp = response(100);
        auto* element = rsp.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
        element->set_msg_type(common::MSG_TYPE_UPDATED);
        element->set_element_msg_id(9);
        element->mutable_updated()->set_updated_element_msg_id(target);
        element->mutable_updated()->mutable_image()->set_image_url("https://new");
        return rsp;
    };
    room.handleSendMessageRsp(update(8), kChatPush);
    // The update went into row 8 and made none for its own id 9. A new address clears the
    // failed-load mark, because that mark belonged to the old picture, while the audio the update
    // does not mention stays.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0).image.image_url(), "https://new");
    EXPECT_FALSE(row(0).imageLoadFailed);
    EXPECT_EQ(row(0).voiceAudio, "pcm");

    // Neither target changes a row, but they end differently: 404 is looked for and not found,
    // while 0 is turned down as an invalid payload.
    room.handleSendMessageRsp(update(404), kChatPush);
    room.handleSendMessageRsp(update(0), kChatPush);
    EXPECT_EQ(log.count("mergeUpdatedMessage: target not found, updatedElementMsgId=404"), 1);
    EXPECT_EQ(log.count("mergeUpdatedMessage: invalid updated payload, updatedElementMsgId=0"), 1);

    // The same picture again, without its audio: the row keeps what it had.
    room.handleSendMessageRsp(picture, kChatPush);
    EXPECT_EQ(row(0).voiceAudio, "pcm");
    EXPECT_TRUE(row(0).hasVoice);

    Rsp question = response(10);
    auto* unknown = question.mutable_msg_info()->mutable_msg_detail()->add_msg_elements();
    unknown->set_msg_type(common::MSG_TYPE_QUESTION);
    room.handleSendMessageRsp(question, kChatPush);
    room.handleSendMessageRsp(question, kChatPush);
    // The question element has no id set, and both times it adds a notice of its own: one picture
    // and two notices make 3.
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(row(2).text.text(), "不支持的消息类型");
    EXPECT_EQ(row(2).sender, ChatMessageSender::System);
}

TEST_F(StreamedReply, TheFifthRoundOffersTheFriendGuide)
{
    QSignalSpy guide(&room, &ChatRoomViewModel::addFriendGuideShouldShow);
    // The guide must come up exactly once within six finished rounds, so a signal repeated in a
    // later round would fail the test. Event 200 finishes a round even without any elements.
    for (int finished = 1; finished <= 6; ++finished)
        room.handleSendMessageRsp(response(200), kChatPush);
    // The round now in progress is counted too, which gives 7 after six finished ones.
    EXPECT_EQ(room.chatRound(), 7);
    ASSERT_EQ(guide.size(), 1);
    EXPECT_EQ(guide[0][0].toString(), "A1");
}

TEST_F(StreamedReply, SpeechReachesThePlaybackOnlyAfterTheResponseIsChecked)
{
    // The audio travels in the separate stream element and not in the element list that response()
    // fills. The room id is set explicitly so that a response can claim to come from another room.
    const auto speech = [&](const std::string& roomId, int event = 10) {
        Rsp rsp = response(event);
        rsp.mutable_msg_info()->set_chat_room_id(roomId);
        auto& element = *rsp.mutable_msg_info()->mutable_msg_detail()->mutable_stream_msg_element();
        element.set_msg_type(common::MSG_TYPE_AUDIO_STREAM);
        element.set_element_msg_id(31);
        // At 16000 samples a second, 2 bytes each and one channel, 3200 bytes are 100 ms of sound.
        element.mutable_audio()->set_audio_content(std::string(3200, '\x10'));
        auto& parameter = *element.mutable_audio()->mutable_audio_param();
        parameter.set_format(common::AudioParam::AUDIO_FORMAT_PCM);
        parameter.set_sample_rate(16000);
        parameter.set_bit_depth(16);
        parameter.set_channels(1);
        return rsp;
    };
    const std::string played = "[AudioDebug] handleAudioStream";
    room.handleSendMessageRsp(speech("room-u1001-yu"), kChatPush);
    EXPECT_EQ(log.count(played), 0);
    EXPECT_EQ(log.count("is not a message of this chatroom!"), 1);

    // The passed review of the user's message ends the response before its speech.
    room.handleSendMessageRsp(speech(kRoom, common::MSG_EVENT_REQ_AUDIT_PASS), kChatPush);
    EXPECT_EQ(log.count(played), 0);
    EXPECT_EQ(log.count("安审通过: req_id="), 1);

    // The response is logged before its speech plays.
    room.handleSendMessageRsp(speech(kRoom, common::MSG_EVENT_VOICE_GENERATING), kInteractivePush);
    // Both searches run over this one list, so the two positions can be compared with each other.
    const auto lines = log.lines();
    const auto logged = std::ranges::find_if(lines, [](const std::string& line) {
        return line.find("handle rsp: msgType=3") != line.npos;
    });
    const auto playedAt = std::ranges::find_if(
        lines, [&](const std::string& line) { return line.find(played) != line.npos; });
    // A search without a result gives end(), and every found position is less than that. Without
    // these two checks, speech that never played would pass the comparison.
    ASSERT_NE(logged, lines.end());
    ASSERT_NE(playedAt, lines.end());
    EXPECT_LT(logged, playedAt);
}

TEST_F(StreamedReply, RecognisedSpeechGrowsTheUsersRowAndSkipsSilence)
{
    QSignalSpy floatText(&room, &ChatRoomViewModel::floatTextUpdated);
    const auto speech = [&](std::initializer_list<std::pair<qint64, std::string>> texts) {
        Rsp rsp = response(10);
        auto* detail = rsp.mutable_msg_info()->mutable_msg_detail();
        // The stream element has only its type set; the recognised words themselves are in the
        // element list.
        detail->mutable_stream_msg_element()->set_msg_type(common::MSG_TYPE_AUDIO_STREAM_TEXT);
        for (const auto& [id, text] : texts) {
            auto* element = detail->add_msg_elements();
            element->set_msg_type(common::MSG_TYPE_AUDIO_STREAM_TEXT);
            element->set_element_msg_id(id);
            element->mutable_text()->set_text(text);
        }
        return rsp;
    };
    room.handleSendMessageRsp(speech({{21, "  "}}), kChatPush);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(floatText.size(), 0);
    EXPECT_EQ(log.count("流式语音识别文本为空(elementMsgId=21)"), 1);

    // Both texts name element 21, so the second replaces the first in the same row. The blanks at
    // the edges are trimmed, which is also why the two spaces above counted as empty.
    room.handleSendMessageRsp(speech({{21, " 我想"}}), kChatPush);
    room.handleSendMessageRsp(speech({{21, "我想听歌 "}}), kChatPush);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(row(0).sender, ChatMessageSender::User);
    // The elements arrive as streamed speech text, but the row is stored as a plain text message
    // of the user.
    EXPECT_EQ(row(0).msgType, common::MSG_TYPE_TEXT);
    EXPECT_EQ(row(0).text.text(), "我想听歌");
    EXPECT_EQ(row(0).reqId, room.reqId());
    ASSERT_EQ(floatText.size(), 2);
    EXPECT_EQ(floatText[1][0].value<common::TextMsgContent>().text(), "我想听歌");
    EXPECT_FALSE(floatText[1][1].toBool());

    // In a voice-only round the speech is left to the call.
    room.handleSendMessageRsp(speech({{22, "还有"}}), kInteractivePush);
    EXPECT_EQ(rows(), 1);
}
