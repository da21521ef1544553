/*
 * Runs a chat as rounds, each known by an id that goes out with the user's messages and is matched
 * against the responses. A send goes out at once when nothing is running; while a reply is being
 * generated, a cancel goes out instead and the messages are parked. m_generating and
 * m_cancelPending decide between the two. Responses enter through handleSendMessageRsp, which
 * checks room and status, has the converter show the elements and leads FINISH and CANCEL to
 * endRound, where the next round starts and parked messages are released. After construction or
 * reset the id is empty until startNewRound runs, and without an id no cancel can go out.
 */
#include "chat/model/ReplyRound.h"

#include "chat/model/ChatStreamSender.h"
#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageDescriptions.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/StreamElementConverter.h"
#include "core/log/Log.h"
#include "net/UserSession.h"

#include <QDateTime>

#include <algorithm>

namespace lumiaro {

namespace {

namespace common = nexo::qz::common;
constexpr const char* kTag = "ChatRoomViewModel";
constexpr int kInteractivePush = 3;
// The bounds are inclusive and the first is the lower number. The three codes named below have a
// handling of their own; the rest of the range, such as -102, still counts as a moderation failure
// but changes no row.
constexpr int kAuditFirst = -104;
constexpr int kAuditLast = -100;
constexpr int kUserMessageRejected = -100;
constexpr int kReplyRejected = -101;
constexpr int kUserImageRejected = -104;

bool isAuditCode(int code)
{
    return code >= kAuditFirst && code <= kAuditLast;
}

// For %s arguments of writeLog. The returned array is a temporary, so its constData() may be used
// only within the same full expression, as the calls here do.
QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

} // namespace

// The model, sender and converter are borrowed, not owned, and are used without null checks, so
// they must outlive this object. Of the functions in `room`, info and voiceSessionId are called
// unconditionally and must be set; insertTimeDivider and playStreamedSpeech are tested first and
// may be empty.
ReplyRound::ReplyRound(MessageListModel* model, const ChatStreamSender* sender,
                       StreamElementConverter* converter, Room room, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_sender(sender)
    , m_converter(converter)
    , m_room(std::move(room))
{
}

// m_lastReqMs is kept on purpose of the id rule in startNewRound: ids must go on rising across
// rooms. No new round is opened here, so m_reqId stays empty until startNewRound is called.
void ReplyRound::reset()
{
    m_sentMessagesByReqId.clear();
    m_reqId.clear();
    m_chatRound = 0;
    m_censoredElements.clear();
    m_lastEndedReqId.clear();
    // The end of a round of the room left is that room's and is dropped here: no send of the new
    // room may wait for it.
    m_generating = false;
    m_cancelPending = false;
    m_audioOnlyRound = false;
    failPendingMessages("聊天室已重新开始");
}

// Emits sendFailed once for the whole parked list, however many messages it holds: three parked
// messages give one signal and a count of 3 in the log. With nothing parked it stays silent, so it
// can be called at any time.
void ReplyRound::failPendingMessages(const char* cause)
{
    if (m_pendingMessages && !m_pendingMessages->isEmpty()) {
        writeLog(LogWarning, kTag, "%s，暂存消息未发送: count=%d", cause,
                 int(m_pendingMessages->size()));
        emit sendFailed("消息发送失败");
    }
    m_pendingMessages.reset();
}

void ReplyRound::startNewRound()
{
    // Example for the id: if the last one was 1000 and the clock still reads 1000, or was set back
    // to 900, the new id is 1001; if the clock reads 5000, it is 5000.
    ++m_chatRound;
    // The id is the time in milliseconds, but never the last round's again: replies and cancels
    // are matched to their round by it.
    m_lastReqMs = std::max(QDateTime::currentMSecsSinceEpoch(), m_lastReqMs + 1);
    m_reqId = QString::number(m_lastReqMs);
    writeLog(LogInfo, kTag, "当前聊天轮次: chatRound=%d, newReqId=%s", m_chatRound,
             local(m_reqId).constData());
    emit roundStarted(m_chatRound, m_reqId);
}

void ReplyRound::sendMessage(const QList<ChatMessage>& messages)
{
    sendMessage(messages, m_sender->isConnected());
}

// The order of the tests matters. A pending cancel is looked at before m_generating, because
// interruptCurrentReply has already cleared that flag by then; tested the other way round, or not
// at all, a second message would overtake the parked ones.
void ReplyRound::sendMessage(const QList<ChatMessage>& messages, bool connected)
{
    if (!connected) {
        m_model->appendSystemMessage("未连接，无法发送消息");
        return;
    }
    if (messages.isEmpty())
        return;
    if (m_cancelPending) {
        // A cancel is on its way: these wait with the others and go out when it is confirmed.
        if (!m_pendingMessages)
            m_pendingMessages.emplace();
        m_pendingMessages->append(messages);
        writeLog(LogInfo, kTag, "流式中断：暂存新消息，等待 Cancel 确认");
        return;
    }
    if (m_generating)
        interruptCurrentReply(messages, connected);
    else
        sendNow(messages, connected);
}

// Marks the bot rows that are still streaming as complete with the text they have so far. Rows
// with blank text are left as they are. Each row is changed in a copy and handed back to the
// model, since messageAt gives only a const reference.
void ReplyRound::stopStreamingRows()
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ChatMessage& message = m_model->messageAt(row);
        if (message.sender == ChatMessageSender::Bot && message.streaming
            && !QString::fromStdString(message.text.text()).trimmed().isEmpty()) {
            ChatMessage stopped = message;
            stopped.streaming = false;
            // A row without an element id would be appended again by an upsert.
            if (stopped.elementMsgId == 0)
                m_model->setData(m_model->index(row), QVariant::fromValue(stopped),
                                 ChatMessageRole);
            else
                m_model->upsertMessage(stopped);
        }
    }
}

// Parks the messages only after the cancel has been dispatched. On either failure they are not
// kept, and m_generating stays true, so the next send tries to cancel the same reply again. On
// success m_generating drops while m_cancelPending stays set until endRound or a disconnect or
// reset clears it.
void ReplyRound::interruptCurrentReply(const QList<ChatMessage>& messages, bool connected)
{
    stopStreamingRows();
    m_cancelPending = true;
    const common::ChatRoomInfo& room = m_room.info();
    if (m_reqId.isEmpty() || room.chat_room_id().empty()) {
        writeLog(LogWarning, kTag, "interruptCurrentReply: reqId 或 chatRoomId 为空，Cancel 失败");
        failSend("Cancel 发送失败，放弃本次消息发送");
        return;
    }
    // The cancel carries the id of the running round, not a new one, so that the CANCEL or FINISH
    // that answers it can be matched to that round.
    if (!m_sender->dispatchSendMessageReq({ChatStreamSender::cancelElement()}, m_reqId, true,
                                          "interruptCurrentReply", room, m_room.voiceSessionId(),
                                          connected)) {
        failSend("Cancel 发送失败，放弃本次消息发送");
        return;
    }
    writeLog(LogInfo, kTag, "中断当前流式回复: reqId=%s", local(m_reqId).constData());
    m_generating = false;
    m_pendingMessages = messages;
    writeLog(LogInfo, kTag, "流式中断：暂存新消息，等待 Cancel 确认");
}

// Ends a failed interrupt. Clearing m_cancelPending is essential: left set, it would park every
// later send behind a confirmation that is not coming.
void ReplyRound::failSend(const char* reason)
{
    writeLog(LogWarning, kTag, "%s", reason);
    m_cancelPending = false;
    emit sendFailed("消息发送失败");
}

// Dispatches first and adds rows afterwards, so a failed send leaves no message in the list.
// Reached only when no reply is running and no cancel is pending.
void ReplyRound::sendNow(const QList<ChatMessage>& messages, bool connected)
{
    // `messages` must not refer to the list inside m_pendingMessages, which is destroyed here;
    // endRound moves the parked list out before it sends for this reason.
    m_pendingMessages.reset();
    m_generating = true;
    // One copy of the id serves the request, the rows and the key of the sent record, so the three
    // agree whatever the calls in between do to m_reqId.
    const QString reqId = m_reqId;
    QList<common::MsgElement> elements;
    elements.reserve(messages.size());
    for (const ChatMessage& message : messages)
        elements.append(toSendElement(message));

    const common::ChatRoomInfo& room = m_room.info();
    if (room.chat_room_id().empty()) {
        writeLog(LogWarning, kTag, "sendMessage: chatRoomId 为空，取消发送");
        m_generating = false;
        emit sendFailed("消息发送失败");
        return;
    }
    const QString userId = UserSession::instance().userId();
    writeLog(LogInfo, kTag,
             "sendMessage: elementCount=%d, chat_room_id=%s, sender_id=%s, chat_mode=%d, reqId=%s",
             int(elements.size()), room.chat_room_id().c_str(), local(userId).constData(),
             int(common::CHAT_MODE_TXT), local(reqId).constData());
    if (!m_sender->dispatchSendMessageReq(elements, reqId, false, "sendMessage", room,
                                          m_room.voiceSessionId(), connected)) {
        // Nothing went out, so no reply is coming: the next send must not cancel one first.
        m_generating = false;
        emit sendFailed("消息发送失败");
        return;
    }

    QList<ChatMessage> sent = messages;
    for (ChatMessage& message : sent) {
        message.chatRoomId = QString::fromStdString(room.chat_room_id());
        message.senderId = userId;
        // An id the caller has already set is kept. This field is what findUserImageRow compares
        // with the id of a moderation result, so a row with another id would not be found by it.
        if (message.reqId.isEmpty())
            message.reqId = reqId;
        // The divider is appended before the message, which puts it above the new row.
        if (m_room.insertTimeDivider)
            m_room.insertTimeDivider(message.sendTime);
        m_model->upsertMessage(message);
    }
    // With an empty id there is no key to find the record by, so the messages are shown but not
    // recorded.
    if (!reqId.isEmpty())
        m_sentMessagesByReqId.insert(reqId, sent);
}

// Unlike an interrupt, this does not set m_cancelPending: a following send is not parked, and
// elements that still arrive are shown. m_generating is cleared even when the cancel could not be
// sent.
void ReplyRound::pauseCurrentReply()
{
    const common::ChatRoomInfo& room = m_room.info();
    if (m_reqId.isEmpty() || room.chat_room_id().empty()) {
        writeLog(LogWarning, kTag, "pauseCurrentReply: reqId 或 chatRoomId 为空，跳过");
        m_generating = false;
        return;
    }
    if (!m_sender->dispatchSendMessageReq({ChatStreamSender::cancelElement()}, m_reqId, true,
                                          "pauseCurrentReply", room, m_room.voiceSessionId()))
        writeLog(LogWarning, kTag, "pauseCurrentReply: Cancel 发送失败");
    m_generating = false;
    writeLog(LogInfo, kTag, "pauseCurrentReply: 已打断当前 bot 回复");
}

// The round id and the sent record are left alone; no new round is started here. The pending flags
// are cleared so that the first send after a reconnect goes out directly instead of cancelling or
// waiting.
void ReplyRound::onDisconnected()
{
    // The rest of a reply that was streaming will not come on this socket.
    stopStreamingRows();
    m_generating = false;
    m_cancelPending = false;
    // The cancel they waited for will never be confirmed; say so rather than drop them.
    failPendingMessages("连接断开");
}

// Works as a series of filters whose order counts: room, status, audit pass, streamed audio,
// elements, and last the event that may end the round. A failed status does not stop the frame, so
// a FINISH that reports an error still closes its round.
void ReplyRound::handleSendMessageRsp(const SendMessageRsp& rsp, int pushType)
{
    const int event = rsp.msg_event();
    if (event != common::MSG_EVENT_TXT_GENERATING)
        writeLog(LogInfo, kTag, "handle rsp: msgType=%d, %s", pushType,
                 describeSendMessageRsp(rsp).c_str());
    // Follows the latest response, so a push of another type clears it again; handleReplyFinish
    // clears it as well.
    m_audioOnlyRound = pushType == kInteractivePush;

    const common::MsgInfo& info = rsp.msg_info();
    const std::string& roomId = m_room.info().chat_room_id();
    // A response without a room id is accepted as belonging to the current room; only a different,
    // non-empty id is turned away.
    if (!info.chat_room_id().empty() && info.chat_room_id() != roomId) {
        writeLog(LogError, kTag,
                 "msgId %lld is not a message of this chatroom! (msgChatRoomId=%s, current=%s)",
                 static_cast<long long>(info.msg_id()), info.chat_room_id().c_str(),
                 roomId.c_str());
        return;
    }
    const QString reqId = QString::fromStdString(rsp.req_id());

    if (rsp.has_ret_status() && rsp.ret_status().ret_code() != 0) {
        const common::StatusInfo& status = rsp.ret_status();
        writeLog(
            LogWarning, kTag, "发送回包状态异常: ret_code=%d, ret_msg=%s, reason=%u, req_id=%s",
            status.ret_code(), status.ret_msg().c_str(), status.reason(), local(reqId).constData());
        // Runs before the elements are shown: a rejected reply puts its element ids into
        // m_censoredElements here, and showElements then skips them in this same frame.
        if (isAuditCode(status.ret_code()))
            handleAuditFailure(status.ret_code(), reqId, rsp);
        else
            writeLog(LogWarning, kTag, "未知错误码，不做回滚: ret_code=%d, req_id=%s",
                     status.ret_code(), local(reqId).constData());
    }

    if (event == common::MSG_EVENT_REQ_AUDIT_PASS) {
        handleAuditPass(reqId, info);
        return;
    }
    // Read after the audit handling, which removes the round's record. For a round just rejected
    // this is therefore false, and endRound has nothing left to remove.
    const bool roundHasSent = !reqId.isEmpty() && m_sentMessagesByReqId.contains(reqId);

    const int streamType = info.msg_detail().stream_msg_element().msg_type();
    if (streamType == common::MSG_TYPE_AUDIO_STREAM_TEXT) {
        if (pushType == kInteractivePush)
            return;
        m_converter->handleAudioStreamText(info, m_reqId);
    } else if (streamType == common::MSG_TYPE_AUDIO_STREAM) {
        // Streamed speech belongs to the voice playback.
        if (m_room.playStreamedSpeech)
            m_room.playStreamedSpeech(rsp);
        return;
    }

    // While a cancel is pending, what is left of the old reply is logged but not shown. The frame
    // still goes on to the event handling below, because the CANCEL or FINISH in it is what
    // releases the parked messages.
    if (m_cancelPending)
        writeLog(LogInfo, kTag, "残余流式 element: req_id=%s, msgEvent=%d",
                 local(reqId).constData(), event);
    else if (pushType != kInteractivePush)
        showElements(rsp, pushType);

    // Example: round 1000 is cancelled just as it finishes. Its FINISH starts round 1001 and sends
    // the parked messages; the late CANCEL for 1000 then equals m_lastEndedReqId but not m_reqId
    // and is dropped. Passed on, it would end round 1001 while its reply is still running. Only
    // the last ended round is remembered.
    const bool endsRound = event == common::MSG_EVENT_FINISH || event == common::MSG_EVENT_CANCEL;
    if (endsRound && !reqId.isEmpty() && reqId == m_lastEndedReqId && reqId != m_reqId) {
        // A cancel crossed the end of its reply: that round is over, the one now running stays.
        writeLog(LogInfo, kTag, "轮次已结束，忽略重复的结束事件: req_id=%s, msgEvent=%d",
                 local(reqId).constData(), event);
        return;
    }
    switch (event) {
    case common::MSG_EVENT_FINISH:
        handleReplyFinish(rsp, reqId, roundHasSent);
        break;
    case common::MSG_EVENT_START_SPEAKING:
        writeLog(LogInfo, "VideoSendTrace",
                 "[reqId=%s] 收到 MSG_EVENT_START_SPEAKING (rspReqId=%s)",
                 local(m_reqId).constData(), local(reqId).constData());
        emit msgEventStartSpeaking();
        break;
    case common::MSG_EVENT_CANCEL:
        handleCancel(reqId, roundHasSent);
        break;
    default:
        break;
    }
}

// Passes each element to the converter except those moderation has taken out, then hands on the
// frame's last text element alone. If that last one is empty nothing is dispatched, even when an
// earlier element had text. lastText points into `rsp`, which outlives the loop.
void ReplyRound::showElements(const SendMessageRsp& rsp, int)
{
    const common::MsgInfo& info = rsp.msg_info();
    const QString roomId = QString::fromStdString(m_room.info().chat_room_id());
    const common::MsgElement* lastText = nullptr;
    for (const common::MsgElement& element : info.msg_detail().msg_elements()) {
        if (m_censoredElements.contains(element.element_msg_id()))
            continue;
        m_converter->handleMsgElement(info, rsp.msg_event(), element, m_reqId, roomId);
        if (element.msg_type() == common::MSG_TYPE_TEXT && element.has_text())
            lastText = &element;
    }
    if (lastText && !lastText->text().text().empty())
        m_converter->dispatchFloatStreamingText(lastText->text(), true);
}

// Voice addresses are emitted before endRound, so while those signals run m_reqId has not yet
// moved to the next round. An audit code adds no system message here, as handleAuditFailure has
// already reported it for the same response.
void ReplyRound::handleReplyFinish(const SendMessageRsp& rsp, const QString& reqId,
                                   bool roundHasSent)
{
    m_audioOnlyRound = false;
    if (rsp.has_ret_status() && rsp.ret_status().ret_code() != 0) {
        const int code = rsp.ret_status().ret_code();
        if (isAuditCode(code))
            writeLog(LogWarning, kTag, "MSG_EVENT_FINISH 安审不通过: retCode=%d, req_id=%s", code,
                     local(reqId).constData());
        else
            m_model->appendSystemMessage("出错了，请稍后再试");
        writeLog(LogWarning, kTag, "MSG_EVENT_FINISH 时检测到错误: retCode=%d, msg=%s, req_id=%s",
                 code, rsp.ret_status().ret_msg().c_str(), local(reqId).constData());
    }
    const auto& elements = rsp.msg_info().msg_detail().msg_elements();
    for (int i = 0; i < elements.size(); ++i) {
        const common::MsgElement& element = elements.Get(i);
        // A reply taken down by moderation is not read out either.
        if (m_censoredElements.contains(element.element_msg_id()))
            continue;
        // A text element yields an address only if it has both a voice and a non-empty url; a
        // reply with several such elements emits one signal for each, in their order.
        if (element.msg_type() != common::MSG_TYPE_TEXT || !element.has_text()
            || !element.text().has_voice() || element.text().voice().tts_url().empty())
            continue;
        const std::string& url = element.text().voice().tts_url();
        writeLog(LogInfo, kTag, "带语音的文本消息[%d]: tts_url=%s", i, url.c_str());
        emit ttsUrlReady(QString::fromStdString(url));
    }
    endRound(reqId, roundHasSent);
}

void ReplyRound::handleCancel(const QString& reqId, bool roundHasSent)
{
    writeLog(LogInfo, kTag, "收到 MSG_EVENT_CANCEL，req_id=%s", local(reqId).constData());
    endRound(reqId, roundHasSent);
}

// Parked messages are sent last, once the new id is in place and both flags are down. With the old
// id they would be tied to the finished round; with m_cancelPending still set they would be parked
// again, and with m_generating set they would start another cancel.
void ReplyRound::endRound(const QString& reqId, bool roundHasSent)
{
    m_lastEndedReqId = reqId;
    m_generating = false;
    const bool wasCancelling = m_cancelPending;
    if (roundHasSent)
        removeSentMessages(reqId);
    startNewRound();
    m_cancelPending = false;
    clearAuditFailure();
    emit replyRoundFinished();

    if (!m_pendingMessages || m_pendingMessages->isEmpty()) {
        m_pendingMessages.reset();
        return;
    }
    // Takes the list out and empties the member in one step, which gives sendMessage a list of its
    // own to read while sendNow resets the member. The connection is asked afresh, so if it is
    // gone by now the messages are not sent and the list says so.
    const QList<ChatMessage> parked = *std::exchange(m_pendingMessages, std::nullopt);
    writeLog(LogInfo, kTag, wasCancelling ? "Cancel 确认，发送暂存消息" : "回复结束，发送暂存消息");
    sendMessage(parked);
}

// Signals only on a real change: a round that ends without a moderation failure emits nothing.
void ReplyRound::clearAuditFailure()
{
    if (!m_auditFailed)
        return;
    m_auditFailed = false;
    emit auditStateChanged(false);
}

void ReplyRound::removeSentMessages(const QString& reqId)
{
    m_sentMessagesByReqId.remove(reqId);
}

// Gives the first match from the top, so of several images sent in one round only the topmost is
// found.
int ReplyRound::findUserImageRow(const QString& reqId) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ChatMessage& message = m_model->messageAt(row);
        if (message.reqId == reqId && message.msgType == common::MSG_TYPE_IMAGE
            && message.sender == ChatMessageSender::User)
            return row;
    }
    return -1;
}

// Each kind of rejection treats the list differently: a user image stays and is marked as failed,
// a reply is removed, a user message stays untouched. All of them then drop the round's sent
// record and raise the failure state.
bool ReplyRound::handleAuditFailure(int code, const QString& reqId, const SendMessageRsp& rsp)
{
    const long long msgId = rsp.msg_info().msg_id();
    bool censored = false;
    if (code == kUserImageRejected) {
        writeLog(LogWarning, kTag,
                 "用户图片安审不通过: ret_code=%d, req_id=%s, msg_id=%lld -- 标记裂图", code,
                 local(reqId).constData(), msgId);
        const int row = findUserImageRow(reqId);
        if (row >= 0) {
            ChatMessage marked = m_model->messageAt(row);
            marked.image.set_audit_status(common::AUDIT_STATUS_NOT_PASS);
            marked.imageLoadFailed = true;
            m_model->setData(m_model->index(row), QVariant::fromValue(marked), ChatMessageRole);
            writeLog(LogInfo, kTag, "裂图标记成功: row=%d, reqId=%s, elementMsgId=%lld", row,
                     local(reqId).constData(), static_cast<long long>(marked.elementMsgId));
        } else {
            writeLog(LogWarning, kTag, "裂图标记失败：未找到匹配的图片消息, reqId=%s, modelSize=%d",
                     local(reqId).constData(), m_model->rowCount());
            for (int i = 0; i < m_model->rowCount(); ++i) {
                const ChatMessage& message = m_model->messageAt(i);
                writeLog(LogInfo, kTag, "  [%d] reqId=%s, msgType=%d, role=%d, elementMsgId=%lld",
                         i, local(message.reqId).constData(), message.msgType, int(message.sender),
                         static_cast<long long>(message.elementMsgId));
            }
        }
    } else if (code == kReplyRejected) {
        writeLog(LogWarning, kTag,
                 "Bot回复安审不通过(A): ret_code=%d, req_id=%s, msg_id=%lld -- 删除 Bot 气泡", code,
                 local(reqId).constData(), msgId);
        QSet<qint64> ids;
        for (const common::MsgElement& element : rsp.msg_info().msg_detail().msg_elements()) {
            // An id of 0 means the element has none, so it cannot name a row to remove and must
            // not enter the set of censored ids.
            if (element.element_msg_id() > 0)
                ids.insert(element.element_msg_id());
        }
        if (!ids.isEmpty()) {
            m_model->removeByElementIds(ids);
            // Remembered until reset, not just for this round, so that a later frame cannot bring
            // the removed reply back or have it read out.
            m_censoredElements.unite(ids);
            censored = true;
        }
    } else if (code == kUserMessageRejected) {
        writeLog(LogWarning, kTag,
                 "用户消息安审不通过(Q): ret_code=%d, req_id=%s, msg_id=%lld -- 保留 Q 气泡", code,
                 local(reqId).constData(), msgId);
    } else {
        writeLog(LogWarning, kTag, "安审其他错误码: ret_code=%d, req_id=%s, msg_id=%lld", code,
                 local(reqId).constData(), msgId);
    }

    removeSentMessages(reqId);
    // auditStateChanged fires only on the step from passed to failed, while auditFailed below
    // fires for each rejection: two in one round give one state change and two auditFailed
    // signals.
    if (!m_auditFailed) {
        m_auditFailed = true;
        emit auditStateChanged(true);
    }
    emit auditFailed();
    return censored;
}

// Only an image row has a status to update, so finding none is the normal case for a round of text
// and ends quietly.
void ReplyRound::handleAuditPass(const QString& reqId, const common::MsgInfo& info)
{
    writeLog(LogInfo, kTag, "安审通过: req_id=%s, msg_id=%lld", local(reqId).constData(),
             static_cast<long long>(info.msg_id()));
    const int row = findUserImageRow(reqId);
    if (row < 0)
        return;
    ChatMessage passed = m_model->messageAt(row);
    passed.image.set_audit_status(common::AUDIT_STATUS_PASS);
    m_model->setData(m_model->index(row), QVariant::fromValue(passed), ChatMessageRole);
    writeLog(LogInfo, kTag, "安审通过标记成功: row=%d, reqId=%s, elementMsgId=%lld", row,
             local(reqId).constData(), static_cast<long long>(passed.elementMsgId));
}

} // namespace lumiaro
