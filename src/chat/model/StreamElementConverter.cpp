/*
 * Turns the elements of a message stream into changes of m_model: a new or updated row, a patch to
 * another row, a system tip, or nothing. Ordinary elements enter through handleMsgElement, which
 * passes game guide media to the play session, builds a row with fromMsgElement and then merges an
 * image update or upserts the row. Recognised speech goes through handleAudioStreamText, which
 * also feeds the float window signal. On both paths the divider callback runs before the upsert,
 * so that a divider comes ahead of its row. What must survive from one element to the next is read
 * back from the stored row.
 */
#include "chat/model/StreamElementConverter.h"

#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageDescriptions.h"
#include "chat/model/MessageListModel.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayMediaUrlService.h"
#include "net/UserSession.h"

#include <QDateTime>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
constexpr const char* kTag = "ChatRoomViewModel";

// Whitespace-only text comes out empty, which lets handleAudioStreamText treat it as no text.
QString trimmed(const std::string& text)
{
    return QString::fromStdString(text).trimmed();
}

} // namespace

StreamElementConverter::StreamElementConverter(MessageListModel* model,
                                               const buddy::BuddyPlayStatus& play, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_play(play)
{
}

void StreamElementConverter::setTimeDividerInserter(TimeDividerInserter inserter)
{
    m_insertDivider = std::move(inserter);
}

void StreamElementConverter::insertTimeDividerIfNeeded(qint64 timeMs)
{
    // Calling an empty std::function throws, so without an inserter the rows simply go in
    // undivided.
    if (m_insertDivider)
        m_insertDivider(timeMs);
}

// handleMsgElement turns a type refused here into a system tip. It deals with the audio stream
// types and MSG_TYPE_UNKNOWN before it asks, so their result here does not matter to it.
bool StreamElementConverter::isSupportedMsgType(int msgType)
{
    switch (msgType) {
    case common::MSG_TYPE_TEXT:
    case common::MSG_TYPE_IMAGE:
    case common::MSG_TYPE_EMOTICON:
    case common::MSG_TYPE_AUDIO_STREAM_TEXT:
    case common::MSG_TYPE_UPDATED:
    case common::MSG_TYPE_LINK:
    case common::MSG_TYPE_VIDEO:
        return true;
    default:
        return false;
    }
}

bool StreamElementConverter::isFromCurrentUser(const MsgInfo& info)
{
    return QString::fromStdString(info.sender_id()) == UserSession::instance().userId();
}

// Called before an upsert replaces a stored row, because a later element of the same message may
// lack what an earlier one brought. Values present in `incoming` win; gaps are filled from
// `stored`.
void StreamElementConverter::keepStoredState(ChatMessage& incoming, const ChatMessage& stored) const
{
    if (incoming.reqId.isEmpty())
        incoming.reqId = stored.reqId;
    // The audio and its tts_param are taken together, so that the parameters match the audio they
    // came with.
    if (incoming.voiceAudio.isEmpty() && !stored.voiceAudio.isEmpty()) {
        incoming.voiceAudio = stored.voiceAudio;
        *incoming.voice.mutable_tts_param() = stored.voice.tts_param();
    }
    // A duration of 0 or less counts as missing: incoming 0 with stored 3 gives 3, while incoming
    // 5 with stored 3 stays 5.
    if (incoming.voice.duration() <= 0 && stored.voice.duration() > 0)
        incoming.voice.set_duration(stored.voice.duration());
    // Both marks are sticky across stream updates: once true they stay true here. An image update
    // clears imageLoadFailed in mergeUpdatedMessage.
    incoming.hasVoice = incoming.hasVoice || stored.hasVoice;
    incoming.imageLoadFailed = incoming.imageLoadFailed || stored.imageLoadFailed;
}

void StreamElementConverter::handleMsgElement(const MsgInfo& info, int event,
                                              const MsgElement& element, const QString& reqId,
                                              const QString& roomId)
{
    const int type = element.msg_type();
    // Speech elements belong to handleAudioStreamText; going on here would treat them as ordinary
    // rows as well.
    if (type == common::MSG_TYPE_AUDIO_STREAM || type == common::MSG_TYPE_AUDIO_STREAM_TEXT)
        return;
    // Done before the type checks and apart from the row: the play session gets the medium, and
    // the same element still goes on to the list. The user's own messages are left out, since a
    // guide is an answer.
    if (element.intent_answer_type() == common::INTENT_ANSWER_TYPE_GAME_GUIDE
        && !isFromCurrentUser(info))
        syncGameStrategyMedia(element);
    // An unknown type is dropped with a log line, whereas a known but unsupported one below leaves
    // a visible tip in the chat.
    if (type == common::MSG_TYPE_UNKNOWN) {
        writeLog(LogInfo, kTag, "handleMsgElement: unsupported msgType=%d (UNKNOWN), skip", type);
        return;
    }
    if (!isSupportedMsgType(type)) {
        writeLog(LogWarning, kTag, "handleMsgElement: unsupported msgType=%d, show system tip",
                 type);
        ChatMessage notice;
        notice.sender = ChatMessageSender::System;
        notice.text.set_text("不支持的消息类型");
        // The tip is stamped with the local clock, not with the time of the message that caused
        // it.
        notice.sendTime = QDateTime::currentMSecsSinceEpoch();
        m_model->upsertMessage(notice);
        return;
    }

    if (element.element_msg_id() <= 0)
        writeLog(LogWarning, kTag, "handleMsgElement: elementMsgId <= 0, msgInfo=%s",
                 describeMsgInfo(info).c_str());
    std::optional<ChatMessage> row =
        fromMsgElement(element, isFromCurrentUser(info), info.msg_time(), info.msg_id());
    if (!row) {
        writeLog(LogWarning, kTag, "handleMsgElement: unsupported msgElement=%s",
                 element.ShortDebugString().c_str());
        return;
    }
    // Each event but the finishing one leaves the row marked as still growing.
    row->streaming = event != common::MSG_EVENT_FINISH;
    row->reqId = reqId;
    row->senderId = QString::fromStdString(info.sender_id());
    row->chatRoomId =
        info.chat_room_id().empty() ? roomId : QString::fromStdString(info.chat_room_id());
    // An update element has no row of its own; it names another row, so it must leave before the
    // upsert below.
    if (type == common::MSG_TYPE_UPDATED) {
        mergeUpdatedMessage(*row);
        return;
    }

    // Looked up before the upsert, while a missing row still means a new message. Only then is a
    // divider considered; a growing element would otherwise ask for one at each step.
    const int stored = m_model->rowForElementId(row->elementMsgId);
    if (stored < 0)
        insertTimeDividerIfNeeded(row->sendTime);
    else
        keepStoredState(*row, m_model->messageAt(stored));
    m_model->upsertMessage(*row);
}

// A missing or empty URL is logged and not passed on, so it does not overwrite the medium set
// before. The first argument of setMediaUrl is false for an image and true for a video.
void StreamElementConverter::syncGameStrategyMedia(const MsgElement& element)
{
    const long long id = element.element_msg_id();
    switch (element.msg_type()) {
    case common::MSG_TYPE_IMAGE:
        if (!element.has_image())
            writeLog(LogWarning, kTag, "游戏攻略图片消息缺少 image 内容, elementMsgId=%lld", id);
        else if (element.image().image_url().empty())
            writeLog(LogWarning, kTag, "游戏攻略图片 URL 为空, elementMsgId=%lld", id);
        else {
            writeLog(LogInfo, kTag, "游戏攻略图片 URL 同步: %s, elementMsgId=%lld",
                     element.image().image_url().c_str(), id);
            m_play.media().setMediaUrl(false, QString::fromStdString(element.image().image_url()));
        }
        return;
    case common::MSG_TYPE_VIDEO:
        if (!element.has_video())
            writeLog(LogWarning, kTag, "游戏攻略视频消息缺少 video 内容, elementMsgId=%lld", id);
        else if (element.video().video_url().empty())
            writeLog(LogWarning, kTag, "游戏攻略视频 URL 为空, elementMsgId=%lld", id);
        else {
            writeLog(LogInfo, kTag, "游戏攻略视频 URL 同步: %s, elementMsgId=%lld",
                     element.video().video_url().c_str(), id);
            m_play.media().setMediaUrl(true, QString::fromStdString(element.video().video_url()));
        }
        return;
    default:
        writeLog(LogWarning, kTag, "游戏攻略消息类型不支持同步: msg_type=%d, elementMsgId=%lld",
                 element.msg_type(), id);
    }
}

// Patches the image of a row already in the list. An update without a positive target id or an
// image is dropped, as is one whose target has no row; it is not kept for later.
void StreamElementConverter::mergeUpdatedMessage(const ChatMessage& update)
{
    const qint64 target = update.updated.updated_element_msg_id();
    if (target <= 0 || !update.updated.has_image()) {
        writeLog(LogWarning, kTag,
                 "mergeUpdatedMessage: invalid updated payload, updatedElementMsgId=%lld",
                 static_cast<long long>(target));
        return;
    }
    const int row = m_model->rowForElementId(target);
    if (row < 0) {
        writeLog(LogWarning, kTag,
                 "mergeUpdatedMessage: target not found, updatedElementMsgId=%lld",
                 static_cast<long long>(target));
        return;
    }
    // Starting from a copy of the stored row keeps its text, sender, ids and time; just the image
    // parts change.
    ChatMessage patched = m_model->messageAt(row);
    patched.image = update.updated.image();
    patched.updated = update.updated;
    // The failure mark belonged to the former image, so the new one starts without it.
    patched.imageLoadFailed = false;

    const common::ImageMsgContent& image = patched.image;
    const int gen = image.gen_result().gen_status();
    // This value goes into the log line alone. A URL that is present while the status is still
    // generating gives 0.
    const bool willLoad = !image.image_url().empty() && gen != common::GEN_STATUS_GENERATING
                          && gen != common::GEN_STATUS_FAILED
                          && image.audit_status() != common::AUDIT_STATUS_NOT_PASS;
    writeLog(LogInfo, kTag,
             "图片更新推送合并: targetElemId=%lld, url=%s, gen=%s, audit=%d, statusMsg=%s, "
             "将发起下载=%d",
             static_cast<long long>(target), image.image_url().c_str(), genStatusName(gen),
             image.audit_status(), image.gen_result().status_msg().c_str(), willLoad ? 1 : 0);
    m_model->upsertMessage(patched);
}

void StreamElementConverter::handleAudioStreamText(const MsgInfo& info, const QString& reqId)
{
    for (const MsgElement& element : info.msg_detail().msg_elements()) {
        const int type = element.msg_type();
        if (type != common::MSG_TYPE_AUDIO_STREAM_TEXT && type != common::MSG_TYPE_AUDIO_STREAM)
            continue;
        // The element's text field comes first; the text inside its audio part is used when that
        // is blank.
        QString text = trimmed(element.text().text());
        if (text.isEmpty() && element.has_audio())
            text = trimmed(element.audio().text());
        if (text.isEmpty()) {
            writeLog(LogInfo, kTag, "流式语音识别文本为空(elementMsgId=%lld)",
                     static_cast<long long>(element.element_msg_id()));
            continue;
        }
        common::TextMsgContent content;
        content.set_text(text.toStdString());
        // Sent before the row is built, so the float window gets the text even when fromMsgElement
        // yields no row. False marks it as the user's speech.
        dispatchFloatStreamingText(content, false);

        std::optional<ChatMessage> row =
            fromMsgElement(element, true, info.msg_time(), info.msg_id());
        if (!row)
            continue;
        // Retyped as plain text, with the trimmed text written in, so the list shows speech like a
        // typed message, whichever field the text came from.
        row->msgType = common::MSG_TYPE_TEXT;
        row->text.set_text(text.toStdString());
        row->reqId = reqId;
        insertTimeDividerIfNeeded(row->sendTime);
        m_model->upsertMessage(*row);
    }
}

void StreamElementConverter::dispatchFloatStreamingText(const common::TextMsgContent& text,
                                                        bool fromBot)
{
    writeLog(LogInfo, kTag, "dispatchFloatStreamingText: textContent=%s, from_bot=%d",
             text.ShortDebugString().c_str(), fromBot ? 1 : 0);
    emit floatTextUpdated(text, fromBot);
}

} // namespace lumiaro
