#include "chat/model/MessageBuilders.h"

#include "core/log/Log.h"

#include <QDateTime>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
using Element = common::MsgElement;

std::string firstNonEmpty(std::initializer_list<const std::string*> texts)
{
    for (const std::string* text : texts) {
        if (!text->empty())
            return *text;
    }
    return {};
}

std::string linkText(const common::LinkMsgContent& link)
{
    if (!link.title().empty() && !link.url().empty())
        return link.title() + "\n" + link.url();
    return link.title().empty() ? link.url() : link.title();
}

void copyContent(const Element& element, ChatMessage& message)
{
    switch (element.msg_content_case()) {
    case Element::kText:
        message.text = element.text();
        if (element.text().has_voice())
            message.voice = element.text().voice();
        break;
    case Element::kImage:
        message.image = element.image();
        break;
    case Element::kIcon: {
        const common::EmoticonMsgContent& icon = element.icon();
        message.emoticon = icon;
        message.image.set_image_url(icon.icon_url());
        message.text.set_text(
            firstNonEmpty({&icon.emoji(), &icon.icon_desc(), &icon.input_desc()}));
        break;
    }
    case Element::kLink:
        message.link = element.link();
        message.text.set_text(linkText(element.link()));
        break;
    case Element::kUpdated:
        message.updated = element.updated();
        break;
    case Element::kVideo:
        message.video = element.video();
        break;
    default:
        break;
    }
}

bool isKept(const ChatMessage& message)
{
    switch (message.msgType) {
    case common::MSG_TYPE_TEXT:
    case common::MSG_TYPE_AUDIO_STREAM_TEXT:
        return !QString::fromStdString(message.text.text()).trimmed().isEmpty()
               || !message.voice.tts_url().empty();
    case common::MSG_TYPE_UPDATED:
        return message.updated.has_image();
    case common::MSG_TYPE_IMAGE:
    case common::MSG_TYPE_EMOTICON:
    case common::MSG_TYPE_LINK:
    case common::MSG_TYPE_VIDEO:
        return true;
    default:
        writeLog(LogWarning, "ChatMessage", "fromMsgElement: unsupported msgType=%d, drop element",
                 message.msgType);
        return false;
    }
}

} // namespace

std::optional<ChatMessage> fromMsgElement(const Element& element, bool fromSelf, qint64 msgTimeMs,
                                          qint64 msgId)
{
    ChatMessage message;
    message.sender = fromSelf ? ChatMessageSender::User : ChatMessageSender::Bot;
    message.msgType = element.msg_type();
    message.sendTime = msgTimeMs > 0 ? msgTimeMs : QDateTime::currentMSecsSinceEpoch();
    message.elementMsgId = element.element_msg_id();
    message.msgId = msgId;
    message.feedbackRating = element.feedback().rating();
    copyContent(element, message);
    if (!isKept(message))
        return std::nullopt;
    return message;
}

ChatMessage buildOutgoingChatMessage(const QString& content, int msgType, int inputSource,
                                     int fromSpeech)
{
    ChatMessage message;
    message.sender = ChatMessageSender::User;
    message.msgType = msgType;
    message.inputSource = inputSource;
    message.fromSpeech = fromSpeech;
    message.sendTime = QDateTime::currentMSecsSinceEpoch();
    if (msgType == common::MSG_TYPE_TEXT) {
        message.text.set_text(content.toStdString());
    } else if (msgType == common::MSG_TYPE_IMAGE) {
        message.image.set_image_url(content.toStdString());
        message.image.set_audit_status(common::AUDIT_STATUS_AUDITING);
    }
    return message;
}

ChatMessage buildTimeDividerMessage(const QString& label, qint64 timeMs)
{
    ChatMessage message;
    message.sender = ChatMessageSender::TimeDivider;
    message.msgType = common::MSG_TYPE_TEXT;
    message.text.set_text(label.toStdString());
    message.sendTime = timeMs;
    return message;
}

Element toSendElement(const ChatMessage& message)
{
    Element element;
    element.set_msg_type(static_cast<common::MsgType>(message.msgType));
    switch (message.msgType) {
    case common::MSG_TYPE_TEXT:
        *element.mutable_text() = message.text;
        break;
    case common::MSG_TYPE_IMAGE:
        *element.mutable_image() = message.image;
        break;
    case common::MSG_TYPE_EMOTICON:
        *element.mutable_icon() = message.emoticon;
        break;
    case common::MSG_TYPE_LINK:
        *element.mutable_link() = message.link;
        break;
    case common::MSG_TYPE_VIDEO:
        *element.mutable_video() = message.video;
        break;
    default:
        break;
    }
    return element;
}

} // namespace lumiaro
