#include "chat/model/MessageDescriptions.h"

#include <array>
#include <mutex>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;

constexpr std::size_t kLongText = 200;
constexpr std::size_t kShortText = 100;
constexpr int kListedItems = 3;

std::string quoted(const std::string& value)
{
    return "\"" + value + "\"";
}

std::string quotedTruncated(const std::string& value, std::size_t limit)
{
    std::string out = "\"";
    appendTruncated(out, value, limit);
    return out + "\"";
}

std::string number(long long value)
{
    return std::to_string(value);
}

/// " [a, b, c, ...]" of at most three items, or nothing for an empty list.
template <typename List, typename Describe>
std::string firstItems(const List& items, Describe describe)
{
    if (items.empty())
        return {};
    std::string out = " [";
    for (int i = 0; i < items.size() && i < kListedItems; ++i) {
        if (i > 0)
            out += ", ";
        out += describe(items.Get(i));
    }
    if (items.size() > kListedItems)
        out += ", ...";
    return out + "]";
}

std::mutex& probeMutex()
{
    static std::mutex mutex;
    return mutex;
}

LoadedImageProbe& probe()
{
    static LoadedImageProbe installed;
    return installed;
}

bool imageLoaded(const std::string& url)
{
    std::lock_guard lock(probeMutex());
    return probe() && probe()(url);
}

std::string textBody(const common::TextMsgContent& text)
{
    std::string out = " text=" + quotedTruncated(text.text(), kLongText);
    if (text.emoticon_map_size() > 0)
        out += " emoticon_map_size=" + number(text.emoticon_map_size());
    if (!text.emotion().empty())
        out += " emotion=" + text.emotion();
    if (text.has_voice() && !text.voice().tts_url().empty())
        out += " voice_tts_url=" + text.voice().tts_url();
    return out;
}

std::string imageBody(const common::ImageMsgContent& image)
{
    std::string out = " url=" + image.image_url();
    if (!image.image_desc().empty())
        out += " desc=" + image.image_desc();
    appendImageGenInfo(out, image);
    return out;
}

std::string updatedBody(const common::UpdatedMsgContent& updated)
{
    std::string out = " updatedElemId=" + number(updated.updated_element_msg_id())
                      + " innerType=" + msgTypeName(updated.msg_type());
    if (updated.has_image()) {
        out += " image={ url=" + updated.image().image_url();
        appendImageGenInfo(out, updated.image());
        out += " }";
    } else {
        out += " image=<none>";
    }
    return out;
}

std::string elementBody(const common::MsgElement& e)
{
    switch (e.msg_type()) {
    case common::MSG_TYPE_TEXT:
        return textBody(e.text());
    case common::MSG_TYPE_VOICE: {
        std::string out =
            " tts_url=" + e.voice().tts_url() + " duration=" + number(e.voice().duration());
        if (!e.voice().text().empty())
            out += " text=" + quoted(e.voice().text());
        return out;
    }
    case common::MSG_TYPE_IMAGE:
        return imageBody(e.image());
    case common::MSG_TYPE_EMOTICON:
        return " url=" + e.icon().icon_url() + " desc=" + e.icon().icon_desc();
    case common::MSG_TYPE_SCRIPT:
        return " content=" + quotedTruncated(e.script().script_content(), kLongText);
    case common::MSG_TYPE_VOICE_CALL: {
        std::string out = " duration=" + number(e.call().duration())
                          + " status=" + number(e.call().status())
                          + " msgIds=" + number(e.call().msg_ids_size());
        if (!e.call().greeting().empty())
            out += " greeting=" + quotedTruncated(e.call().greeting(), kShortText);
        return out;
    }
    case common::MSG_TYPE_AUDIO_STREAM: {
        std::string out;
        if (!e.audio().text().empty())
            out += " text=" + quoted(e.audio().text());
        if (!e.audio().emotion().empty())
            out += " emotion=" + e.audio().emotion();
        return out + " duration=" + number(e.audio().duration());
    }
    case common::MSG_TYPE_AUDIO_STREAM_TEXT:
        return " text=" + quotedTruncated(e.text().text(), kLongText);
    case common::MSG_TYPE_COMMAND:
        return " cmdType=" + number(e.cmd().cmd_type());
    case common::MSG_TYPE_LOCATION: {
        const common::LocationInfo& place = e.location().location_info();
        std::string out =
            " locationId=" + place.location_id() + " name=" + quoted(place.location_name());
        if (!place.location_desc().empty())
            out += " desc=" + quotedTruncated(place.location_desc(), kShortText);
        return out + " uiType=" + number(place.ui_info().type());
    }
    case common::MSG_TYPE_VOICE_INFO: {
        const common::VoiceInfo& voice = e.voice_info().voice_info();
        std::string out =
            " voiceId=" + number(voice.voice_id()) + " name=" + quoted(voice.voice_name());
        if (!voice.timbre().empty())
            out += " timbre=" + voice.timbre();
        return out;
    }
    case common::MSG_TYPE_INTERACTIVE_CARD:
        return " roomId=" + e.interactive_card().room_id()
               + " status=" + number(e.interactive_card().status());
    case common::MSG_TYPE_NARRATION:
        return " content=" + quotedTruncated(e.narration().narration_content(), kLongText);
    case common::MSG_TYPE_UPDATED:
        return updatedBody(e.updated());
    case common::MSG_TYPE_LONG_MEMORY:
        return " ts=" + number(e.long_memory().timestamp())
               + " content=" + quotedTruncated(e.long_memory().memory_content(), kShortText);
    case common::MSG_TYPE_TARGET_LIST:
        return " targets=" + number(e.target_list().targets_size())
               + firstItems(e.target_list().targets(),
                            [](const common::ChatTarget& t) { return t.target(); });
    case common::MSG_TYPE_AGENT_CARD: {
        const common::AgentCardContent& card = e.agent_card();
        std::string out = " agents=" + number(card.agent_infos_size())
                          + firstItems(card.agent_infos(), [](const common::AgentInfo& agent) {
                                return agent.agent_id() + ":" + agent.name();
                            });
        if (card.has_target() && !card.target().target().empty())
            out += " target=" + card.target().target();
        return out;
    }
    case common::MSG_TYPE_LINK: {
        std::string out = " url=" + e.link().url() + " title=" + quoted(e.link().title());
        if (!e.link().source().empty())
            out += " source=" + e.link().source();
        return out;
    }
    case common::MSG_TYPE_QUESTION:
        return " qId=" + e.question().id()
               + " content=" + quotedTruncated(e.question().content(), kLongText)
               + " answers=" + number(e.question().answer_list_size());
    case common::MSG_TYPE_CALENDAR:
        return " id=" + e.calendar().calendar_id()
               + " desc=" + quoted(e.calendar().calendar_desc());
    case common::MSG_TYPE_SCHEMA:
        return " url=" + e.schema().schema_url() + " desc=" + quoted(e.schema().desc());
    case common::MSG_TYPE_GREETING_CARD:
        return " content=" + quoted(e.greeting_card().content())
               + " tags=" + number(e.greeting_card().tags_size());
    case common::MSG_TYPE_REFERENCE: {
        std::string out = " refMsgId=" + number(e.reference().msg_id());
        if (!e.reference().text_content().empty())
            out += " text=" + quoted(e.reference().text_content());
        return out;
    }
    case common::MSG_TYPE_MINI_PROGRAM:
        return " appId=" + e.mini_program().mini_program().app_id()
               + " name=" + e.mini_program().mini_program().name();
    case common::MSG_TYPE_MD_CARD:
        return " cardId=" + e.md_card().card_id()
               + " md=" + quotedTruncated(e.md_card().md_content(), kLongText);
    case common::MSG_TYPE_ACTION:
        return " actionId=" + e.action().action_id() + " name=" + e.action().name();
    case common::MSG_TYPE_INSTRUCTION:
        return " instruction=" + quotedTruncated(e.instruction().instruction(), kLongText);
    case common::MSG_TYPE_SONG:
        return " name=" + e.song().name() + " title=" + e.song().song_title()
               + " artists=" + e.song().artists();
    case common::MSG_TYPE_STORY:
        return " storyId=" + number(e.story().story_id()) + " name=" + e.story().name();
    case common::MSG_TYPE_BACK_CHANNEL:
        if (e.has_text() && !e.text().text().empty())
            return " text=" + quotedTruncated(e.text().text(), kShortText);
        return {};
    default:
        return {};
    }
}

} // namespace

void appendTruncated(std::string& out, const std::string& value, std::size_t limit)
{
    if (value.size() > limit) {
        out.append(value, 0, limit);
        out += "...(truncated)";
    } else {
        out += value;
    }
}

void appendImageGenInfo(std::string& out, const common::ImageMsgContent& image)
{
    out += " audit=" + number(image.audit_status())
           + " gen=" + genStatusName(image.gen_result().gen_status());
    if (!image.gen_result().status_msg().empty())
        out += " statusMsg=" + quoted(image.gen_result().status_msg());
}

const char* genStatusName(int status)
{
    static constexpr std::array names{"GEN_STATUS_INIT", "GEN_STATUS_GENERATING",
                                      "GEN_STATUS_SUCCESS", "GEN_STATUS_FAILED"};
    return status >= 0 && status < int(names.size()) ? names[std::size_t(status)] : "UNKNOWN";
}

const char* msgTypeName(int type)
{
    static constexpr std::array names{
        "MSG_TYPE_UNKNOWN",
        "MSG_TYPE_TEXT",
        "MSG_TYPE_VOICE",
        "MSG_TYPE_IMAGE",
        "MSG_TYPE_EMOTICON",
        "MSG_TYPE_SCRIPT",
        "MSG_TYPE_VOICE_CALL",
        "MSG_TYPE_AUDIO_STREAM",
        "MSG_TYPE_AUDIO_STREAM_TEXT",
        "MSG_TYPE_COMMAND",
        "MSG_TYPE_LOCATION",
        "MSG_TYPE_VOICE_INFO",
        "MSG_TYPE_INTERACTIVE_CARD",
        "MSG_TYPE_DECISION_CARD",
        "MSG_TYPE_NARRATION",
        "MSG_TYPE_UPDATED",
        "MSG_TYPE_LONG_MEMORY",
        "MSG_TYPE_TARGET_LIST",
        "MSG_TYPE_AGENT_CARD",
        "MSG_TYPE_LINK",
        "MSG_TYPE_QUESTION",
        "MSG_TYPE_CALENDAR",
        "MSG_TYPE_SCHEMA",
        "MSG_TYPE_GREETING_CARD",
        "MSG_TYPE_REFERENCE",
        "MSG_TYPE_MINI_PROGRAM",
        "MSG_TYPE_MD_CARD",
        "MSG_TYPE_ACTION",
        "MSG_TYPE_INSTRUCTION",
        "MSG_TYPE_SONG",
        "MSG_TYPE_STORY",
        "MSG_TYPE_BACK_CHANNEL",
    };
    return type >= 0 && type < int(names.size()) ? names[std::size_t(type)] : "UNKNOWN";
}

const char* chatModeName(int mode)
{
    static constexpr std::array names{"CHAT_MODE_TXT",           "CHAT_MODE_VOICE_CALL",
                                      "CHAT_MODE_PUSH",          "CHAT_MODE_CARD_PUSH",
                                      "CHAT_MODE_YQ_VOICE_CALL", "CHAT_MODE_OFFLINE_PUSH"};
    return mode >= 0 && mode < int(names.size()) ? names[std::size_t(mode)] : "UNKNOWN";
}

const char* msgEventName(int event)
{
    switch (event) {
    case 0:
        return "MSG_EVENT_INIT";
    case 10:
        return "MSG_EVENT_TXT_GENERATING";
    case 11:
        return "MSG_EVENT_SENTENCE_FINISH";
    case 20:
        return "MSG_EVENT_VOICE_GENERATING";
    case 30:
        return "MSG_EVENT_IMAGE_GENERATING";
    case 80:
        return "MSG_EVENT_REPLY_FINISH";
    case 100:
        return "MSG_EVENT_FINISH";
    case 120:
        return "MSG_EVENT_AUDIO_FINISH";
    case 200:
        return "MSG_EVENT_CANCEL";
    case 220:
        return "MSG_EVENT_INTERRUPT";
    case 230:
        return "MSG_EVENT_HANG_UP";
    case 300:
        return "MSG_EVENT_REQ_ACK";
    case 310:
        return "MSG_EVENT_REQ_AUDIT_PASS";
    case 400:
        return "MSG_EVENT_START_SPEAKING";
    default:
        return "UNKNOWN";
    }
}

const char* chatMessageSenderName(ChatMessageSender sender)
{
    switch (sender) {
    case ChatMessageSender::User:
        return "User";
    case ChatMessageSender::Bot:
        return "Bot";
    case ChatMessageSender::System:
        return "System";
    case ChatMessageSender::TimeDivider:
        return "TimeSep";
    case ChatMessageSender::Reminder:
        return "AntiAddiction";
    }
    return "Unknown";
}

std::string describeSendMessageRsp(const nexo::qz::e_chat_server::SendMessageRsp& rsp)
{
    std::string out = "SendMessageRsp{ ";
    if (rsp.has_ret_status()) {
        out += "retStatus=(code=" + number(rsp.ret_status().ret_code());
        if (!rsp.ret_status().ret_msg().empty())
            out += " msg=" + quoted(rsp.ret_status().ret_msg());
        out += ")";
    } else {
        out += "retStatus=<none>";
    }
    out += ", msgEvent=" + std::string(msgEventName(rsp.msg_event()));
    out += ", reqId=" + rsp.req_id();
    out += " | msgInfo={ " + describeMsgInfo(rsp.msg_info()) + " }";
    return out + " }";
}

std::string describeMsgInfo(const common::MsgInfo& info)
{
    std::string out = "msgTime=" + number(info.msg_time()) + " msgId=" + number(info.msg_id())
                      + " senderId=" + info.sender_id() + " chatRoomId=" + info.chat_room_id()
                      + " chatMode=" + chatModeName(info.chat_mode());
    if (info.is_cancel())
        out += " CANCELLED";
    return out + " | msgDetail={ " + describeMsgDetail(info.msg_detail()) + " }";
}

std::string describeMsgDetail(const common::MsgDetail& detail)
{
    std::string out;
    for (int i = 0; i < detail.msg_elements_size(); ++i) {
        if (i > 0)
            out += ", ";
        out += "element[" + number(i) + "]: " + describeMsgElement(detail.msg_elements(i));
    }
    if (detail.has_stream_msg_element()) {
        if (detail.msg_elements_size() > 0)
            out += ", ";
        out += "stream: " + describeMsgElement(detail.stream_msg_element());
    }
    return out;
}

std::string describeMsgElement(const common::MsgElement& element)
{
    std::string out = "[" + std::string(msgTypeName(element.msg_type()))
                      + " elemId=" + number(element.element_msg_id()) + elementBody(element);
    if (element.is_cancel())
        out += " CANCELLED";
    if (element.audit_result().audit_status() != 0)
        out += " audit=" + number(element.audit_result().audit_status());
    return out + "]";
}

std::string describeChatMessage(const ChatMessage& message)
{
    std::string out =
        "ChatMessage{ role=" + std::string(chatMessageSenderName(message.sender))
        + " msgType=" + msgTypeName(message.msgType) + " msgId=" + number(message.msgId)
        + " elemId=" + number(message.elementMsgId) + " ts=" + number(message.sendTime);
    switch (message.msgType) {
    case common::MSG_TYPE_TEXT:
        out += " text=" + quotedTruncated(message.text.text(), kLongText);
        if (message.text.has_voice() && !message.text.voice().tts_url().empty())
            out += " voice_tts_url=" + message.text.voice().tts_url();
        break;
    case common::MSG_TYPE_IMAGE: {
        const char* status = message.imageLoadFailed                  ? "Failed"
                             : imageLoaded(message.image.image_url()) ? "Loaded"
                                                                      : "NotLoaded";
        out += " imageContent={" + message.image.ShortDebugString() + "} loadStatus=" + status;
        break;
    }
    case common::MSG_TYPE_EMOTICON:
        out += " emoticonContent={" + message.emoticon.ShortDebugString() + "}";
        break;
    case common::MSG_TYPE_LINK:
        out += " linkContent={" + message.link.ShortDebugString() + "}";
        break;
    case common::MSG_TYPE_VIDEO:
        out += " videoContent={" + message.video.ShortDebugString() + "}";
        break;
    default:
        break;
    }
    if (message.feedbackRating != 0)
        out += " feedback=" + number(message.feedbackRating);
    return out + " }";
}

std::string describeChatRoomInfo(const common::ChatRoomInfo& room)
{
    std::string out = "ChatRoomInfo{ name=" + quoted(room.name())
                      + " chatRoomId=" + room.chat_room_id() + " agentId=" + room.agent_id();
    if (!room.bg_video().empty())
        out += " bgVideo=" + room.bg_video();
    if (!room.bg_img().empty())
        out += " bgImg=" + room.bg_img();
    return out + " }";
}

void setLoadedImageProbe(LoadedImageProbe installed)
{
    std::lock_guard lock(probeMutex());
    probe() = std::move(installed);
}

} // namespace lumiaro
