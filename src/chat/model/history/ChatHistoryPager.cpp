#include "chat/model/history/ChatHistoryPager.h"

#include "chat/model/MessageBuilders.h"
#include "chat/model/MessageDescriptions.h"
#include "chat/model/MessageListModel.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QPointer>
#include <QSet>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace lumiaro {

namespace common = nexo::qz::common;

namespace {

constexpr const char* kTag = "ChatRoomViewModel";

QString dayAndTime(const QDate& date, const QString& time, const QDate& today)
{
    static const char* const kWeekdays[] = {"星期一", "星期二", "星期三", "星期四",
                                            "星期五", "星期六", "星期日"};
    const qint64 days = date.daysTo(today);
    if (days == 0)
        return time;
    if (days == 1)
        return QStringLiteral("昨天 ") + time;
    if (days == 2)
        return QStringLiteral("前天 ") + time;
    if (days >= 3 && days <= 6)
        return QString::fromUtf8(kWeekdays[date.dayOfWeek() - 1]) + ' ' + time;
    if (date.year() == today.year())
        return QStringLiteral("%1月%2日 %3").arg(date.month()).arg(date.day()).arg(time);
    return QStringLiteral("%1年%2月%3日 %4")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(time);
}

/// The page in `buffer`. A message that does not parse by itself, such as one whose text is no
/// UTF-8, is left out and counted in `skipped`, so that it does not cost the rest of its page.
/// Empty when the page itself is damaged.
std::optional<nexo::qz::e_proxy::GetChatHistoryRsp> parsePage(const std::string& buffer,
                                                              int& skipped)
{
    using google::protobuf::internal::WireFormatLite;
    nexo::qz::e_proxy::GetChatHistoryRsp page;
    skipped = 0;
    if (page.ParseFromString(buffer))
        return page;

    google::protobuf::io::CodedInputStream in(reinterpret_cast<const uint8_t*>(buffer.data()),
                                              static_cast<int>(buffer.size()));
    std::vector<common::MsgInfo> messages;
    std::string rest;
    {
        google::protobuf::io::StringOutputStream restStream(&rest);
        google::protobuf::io::CodedOutputStream restOut(&restStream);
        while (!in.ExpectAtEnd()) {
            const uint32_t tag = in.ReadTag();
            if (tag == 0)
                return std::nullopt;
            const bool isMessage =
                WireFormatLite::GetTagFieldNumber(tag)
                    == nexo::qz::e_proxy::GetChatHistoryRsp::kMsgInfosFieldNumber
                && WireFormatLite::GetTagWireType(tag) == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
            if (!isMessage) {
                if (!WireFormatLite::SkipField(&in, tag, &restOut))
                    return std::nullopt;
                continue;
            }
            std::string bytes;
            if (!WireFormatLite::ReadBytes(&in, &bytes))
                return std::nullopt;
            if (common::MsgInfo message; message.ParseFromString(bytes))
                messages.push_back(std::move(message));
            else
                ++skipped;
        }
    }
    if (!page.ParseFromString(rest))
        return std::nullopt;
    for (common::MsgInfo& message : messages)
        *page.add_msg_infos() = std::move(message);
    return page;
}

} // namespace

QString formatMessageTime(qint64 timeMs, const QDateTime& now)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
    return dayAndTime(when.date(), when.toString(QStringLiteral("HH:mm")),
                      now.toLocalTime().date());
}

ChatHistoryPager::ChatHistoryPager(Room& room, MessageListModel& model, NyoPbRequest* request,
                                   QObject* parent)
    : QObject(parent)
    , m_room(room)
    , m_model(model)
    , m_request(request)
{
}

void ChatHistoryPager::resetCursor()
{
    ++m_cursorGeneration;
    m_historyCursor = 0;
    m_historyState = State::Idle;
}

void ChatHistoryPager::fetchRemoteMessage()
{
    const QString chatRoomId = m_room.chatRoomId();
    if (chatRoomId.isEmpty())
        return;
    if (!m_request) {
        writeLog(LogWarning, kTag, "fetchRemoteMessage: pbRequest 不可用");
        return;
    }
    writeLog(LogInfo, kTag, "fetchRemoteMessage 尝试获取历史数据");
    m_historyState = State::Loading;
    const bool isInitial = m_historyCursor == 0;
    const quint64 generation = m_cursorGeneration;
    // A reply that ends while the newest page travels may be stored after the page was read.
    const QSet<qint64> settled = isInitial ? settledReplies(modelRows()) : QSet<qint64>();
    const QPointer<ChatHistoryPager> self(this);
    m_request->getChatHistory(
        chatRoomId, m_historyCursor,
        [self, isInitial, chatRoomId, generation,
         settled](const nexo::qz::e_connect_server::Reply& reply) {
            if (!self)
                return;
            // The room was left while its page travelled: the page is not this room's.
            if (self->m_room.chatRoomId() != chatRoomId) {
                writeLog(LogWarning, kTag, "获取聊天历史: 聊天室已切换，丢弃 chatRoomId=%s",
                         qUtf8Printable(chatRoomId));
                return;
            }
            // The list started over with the newest page meanwhile: an older page put in front
            // of it would leave out what lay between, and its cursor would skip that for good.
            if (generation != self->m_cursorGeneration) {
                writeLog(LogWarning, kTag,
                         "获取聊天历史: 列表已重新加载，丢弃过期的历史页 (isInitial=%d)",
                         int(isInitial));
                return;
            }
            self->onChatHistoryReply(reply, isInitial, settled);
        },
        [self, generation](int code, const QString& message) {
            if (!self)
                return;
            writeLog(LogWarning, kTag, "获取聊天历史失败: %d %s", code, qUtf8Printable(message));
            // The fetch that replaced it is still on its way.
            if (generation == self->m_cursorGeneration)
                self->m_historyState = State::Idle;
        });
}

void ChatHistoryPager::onChatHistoryReply(const nexo::qz::e_connect_server::Reply& reply,
                                          bool isInitial, const QSet<qint64>& settled)
{
    if (reply.ret() != 0 || reply.fun_ret() != 0) {
        writeLog(LogWarning, kTag, "获取聊天历史返回错误: %s", reply.err_msg().c_str());
        m_historyState = State::Idle;
        return;
    }
    int skipped = 0;
    const std::optional<nexo::qz::e_proxy::GetChatHistoryRsp> parsed =
        parsePage(reply.buffer(), skipped);
    if (!parsed) {
        writeLog(LogWarning, kTag, "GetChatHistoryRsp 解析失败");
        m_historyState = State::Idle;
        return;
    }
    if (skipped > 0)
        writeLog(LogWarning, kTag, "GetChatHistoryRsp: 跳过 %d 条无法解析的消息", skipped);
    const nexo::qz::e_proxy::GetChatHistoryRsp& page = *parsed;
    writeLog(LogInfo, kTag, "拉取到 %d 条历史消息 (isInitial=%d)", page.msg_infos_size(),
             int(isInitial));
    if (page.next_max_time() > 0)
        m_historyCursor = page.next_max_time();
    if (page.msg_infos_size() == 0) {
        m_historyState = State::NoMoreHistory;
        return;
    }
    const QList<ChatMessage> rows = rowsOfPage(page);
    if (!rows.isEmpty())
        writeLog(LogInfo, kTag, "last ChatMessage: %s", describeChatMessage(rows.last()).c_str());
    applyPage(rows, isInitial, settled);
    // A page without a cursor is the oldest: asking again would bring the same page once more.
    m_historyState = page.next_max_time() > 0 ? State::Idle : State::NoMoreHistory;
}

QList<ChatMessage>
ChatHistoryPager::rowsOfPage(const nexo::qz::e_proxy::GetChatHistoryRsp& page) const
{
    QList<ChatMessage> rows;
    for (const common::MsgInfo& message : page.msg_infos()) {
        const bool fromUser = m_room.isFromCurrentUser(message);
        for (const common::MsgElement& element : message.msg_detail().msg_elements()) {
            std::optional<ChatMessage> row =
                fromMsgElement(element, fromUser, message.msg_time(), message.msg_id());
            if (!row || row->msgType == common::MSG_TYPE_UPDATED)
                continue;
            row->senderId = QString::fromStdString(message.sender_id());
            row->chatRoomId = QString::fromStdString(message.chat_room_id());
            rows.append(std::move(*row));
        }
    }
    return rows;
}

QList<ChatMessage> ChatHistoryPager::modelRows() const
{
    QList<ChatMessage> rows;
    rows.reserve(m_model.rowCount());
    for (int row = 0; row < m_model.rowCount(); ++row)
        rows.append(m_model.messageAt(row));
    return rows;
}

void ChatHistoryPager::applyPage(const QList<ChatMessage>& rows, bool isInitial,
                                 const QSet<qint64>& settled)
{
    if (isInitial) {
        // What was said while the page was on its way is not in it yet: it stays below the page.
        const QList<ChatMessage> rowsWithLive =
            rows + rowsNewerThanPage(modelRows(), rows, settled);
        m_model.clear();
        m_lastDividerTime = 0;
        m_room.removeSystemMessages();
        m_model.resetMessages(withTimeDividers(rowsWithLive, m_lastDividerTime));
        return;
    }
    qint64 pageDividerTime = 0;
    m_model.prependMessages(withTimeDividers(rows, pageDividerTime));
}

QList<ChatMessage> ChatHistoryPager::withTimeDividers(const QList<ChatMessage>& rows,
                                                      qint64& lastDividerTime)
{
    QList<ChatMessage> result;
    result.reserve(rows.size() * 2);
    for (const ChatMessage& row : rows) {
        const qint64 time = row.sendTime;
        if (time > 0 && (lastDividerTime == 0 || time - lastDividerTime > kDividerGapMs)) {
            result.append(buildTimeDividerMessage(formatMessageTime(time), time));
            lastDividerTime = time;
        }
        result.append(row);
    }
    return result;
}

namespace {

bool sameContent(const ChatMessage& a, const ChatMessage& b)
{
    if (a.msgType != b.msgType)
        return false;
    switch (a.msgType) {
    case common::MSG_TYPE_TEXT:
        return a.text.text() == b.text.text();
    case common::MSG_TYPE_IMAGE:
        return a.image.image_url() == b.image.image_url();
    default:
        return a.emoticon.SerializeAsString() == b.emoticon.SerializeAsString()
               && a.link.SerializeAsString() == b.link.SerializeAsString()
               && a.video.SerializeAsString() == b.video.SerializeAsString();
    }
}

} // namespace

QSet<qint64> ChatHistoryPager::settledReplies(const QList<ChatMessage>& rows)
{
    QSet<qint64> settled;
    for (const ChatMessage& row : rows)
        if (row.sender == ChatMessageSender::Bot && !row.streaming && row.elementMsgId > 0)
            settled.insert(row.elementMsgId);
    return settled;
}

QList<ChatMessage> ChatHistoryPager::rowsNewerThanPage(const QList<ChatMessage>& current,
                                                       const QList<ChatMessage>& page,
                                                       const QSet<qint64>& settled)
{
    qint64 newest = 0;
    QSet<qint64> held;
    for (const ChatMessage& row : page) {
        newest = std::max(newest, row.sendTime);
        if (row.elementMsgId != 0)
            held.insert(row.elementMsgId);
    }
    // Each stored message of the user stands for at most one row sent here.
    QList<bool> storedSendTaken(page.size(), false);
    const auto storedCopyOf = [&](const ChatMessage& sent) {
        for (int i = 0; i < page.size(); ++i) {
            const ChatMessage& stored = page.at(i);
            if (!storedSendTaken.at(i) && stored.sender == ChatMessageSender::User
                && std::abs(stored.sendTime - sent.sendTime) <= kSameSendWindowMs
                && sameContent(stored, sent)) {
                storedSendTaken[i] = true;
                return true;
            }
        }
        return false;
    };

    // What the user sent from here, and replies still streaming or that ended only after the
    // page was asked for, which the server may have stored after it read the page. A reply that
    // had ended before and that the page lacks was lost on the server's side, and the page shows
    // it so.
    QList<ChatMessage> live;
    for (const ChatMessage& row : current) {
        const bool sentHere = row.sender == ChatMessageSender::User && row.elementMsgId == 0;
        const bool streamingReply =
            row.sender == ChatMessageSender::Bot
            && (row.streaming || (row.elementMsgId > 0 && !settled.contains(row.elementMsgId)));
        if (!sentHere && !streamingReply)
            continue;
        if (sentHere ? storedCopyOf(row) : held.contains(row.elementMsgId))
            continue;
        // A sent row carries this machine's clock, the page the server's.
        const qint64 since = sentHere ? newest - kSameSendWindowMs : newest;
        if (row.sendTime >= since)
            live.append(row);
    }
    return live;
}

void ChatHistoryPager::insertTimeDividerIfNeeded(qint64 timeMs)
{
    if (timeMs <= 0)
        return;
    if (m_lastDividerTime != 0) {
        // A deletion may have taken the newest divider away with its last messages: the message
        // then follows the divider that stands now, not the one gone.
        m_lastDividerTime = 0;
        for (int row = m_model.rowCount() - 1; row >= 0; --row) {
            const ChatMessage& message = m_model.messageAt(row);
            if (message.sender == ChatMessageSender::TimeDivider) {
                m_lastDividerTime = message.sendTime;
                break;
            }
        }
    }
    if (m_lastDividerTime != 0 && timeMs - m_lastDividerTime <= kDividerGapMs)
        return;
    m_model.upsertMessage(buildTimeDividerMessage(formatMessageTime(timeMs), timeMs));
    m_lastDividerTime = timeMs;
}

} // namespace lumiaro
