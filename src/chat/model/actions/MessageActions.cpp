/*
 * Carries out the user's actions on chat messages: rating a reply, deleting messages and uploading
 * a picture. Each action checks its input against m_model, sends a request through m_request when
 * there is one, and finishes in a callback that may come after this object is gone, hence the
 * QPointer guards. Ratings change the row first and are rolled back on refusal; server-side
 * deletions and uploads take effect after the answer. Messages are remembered by element id across
 * a request, because row numbers may shift meanwhile.
 */
#include "chat/model/actions/MessageActions.h"

#include "chat/model/MessageListModel.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"
#include "ui/files/UploadLimit.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <functional>

#include <vector>

namespace lumiaro {

namespace common = nexo::qz::common;
using nexo::qz::e_connect_server::Reply;

namespace {

constexpr const char* kTag = "ChatRoomViewModel";

// Keeps deletion to what the user or the character said; system notices and other rows of the list
// are passed over.
bool isMessage(ChatMessageSender sender)
{
    return sender == ChatMessageSender::User || sender == ChatMessageSender::Bot;
}

QString sizeLimitNotice()
{
    return sizeLimitMessage(QStringLiteral("图片"));
}

} // namespace

// The QPointer turns null when the caller's object is destroyed, so a late answer does not call
// into it. A null context from the start silences the callback too.
void MessageActions::Callbacks::succeed() const
{
    if (context && onSuccess)
        onSuccess();
}

void MessageActions::Callbacks::fail(int code, const QString& message) const
{
    if (context && onError)
        onError(code, message);
}

MessageActions::MessageActions(Room& room, MessageListModel& model, NyoPbRequest* request,
                               QObject* parent)
    : QObject(parent)
    , m_room(room)
    , m_model(model)
    , m_request(request)
{
}

// Edits a copy of the row and puts it back through the model. A message that has left the list is
// ignored, which can happen while a rating is unanswered. No signal is sent from here; the callers
// emit their own.
void MessageActions::setFeedbackRating(qint64 elementMsgId, int rating)
{
    const int row = m_model.rowForElementId(elementMsgId);
    if (row < 0)
        return;
    ChatMessage message = m_model.messageAt(row);
    message.feedbackRating = rating;
    m_model.upsertMessage(message);
}

// Shows the new rating at once, then reports it. Returns false when the message is missing, is not
// the character's or the action is unknown, and true once the row has changed, even if the server
// refuses later.
bool MessageActions::toggleFeedback(qint64 elementMsgId, int action)
{
    const int row = m_model.rowForElementId(elementMsgId);
    if (row < 0) {
        writeLog(LogWarning, kTag, "toggleFeedback: 未找到消息, elementMsgId=%lld", elementMsgId);
        return false;
    }
    const ChatMessage& message = m_model.messageAt(row);
    if (message.sender != ChatMessageSender::Bot) {
        writeLog(LogWarning, kTag, "toggleFeedback: 非 Bot 消息, elementMsgId=%lld", elementMsgId);
        return false;
    }
    const int oldRating = message.feedbackRating;
    // Actions and stored ratings use different numbers: Like is action 1 but rating 4, Dislike is
    // action 2 but rating 1. Repeating an action clears it: Like on a row rated 4 gives 0, Like on
    // a row rated 1 gives 4.
    int newRating = kNoRating;
    if (action == int(Rating::Like)) {
        newRating = oldRating == kLiked ? kNoRating : kLiked;
    } else if (action == int(Rating::Dislike)) {
        newRating = oldRating == kDisliked ? kNoRating : kDisliked;
    } else {
        writeLog(LogWarning, kTag, "toggleFeedback: 非法 action=%d", action);
        return false;
    }
    // Copied before the row is rewritten and the signal is sent, since `message` may refer to the
    // row being replaced.
    const qint64 msgId = message.msgId;
    setFeedbackRating(elementMsgId, newRating);
    emit feedbackUpdated(elementMsgId, newRating);

    // Without a request object the rating stays as a local change, with nothing in flight to roll
    // it back.
    if (!m_request) {
        writeLog(LogWarning, kTag, "toggleFeedback: pbRequest 为空，跳过网络上报");
        return true;
    }
    // A quick second click sends a second change before the first is answered: only the newest
    // one's refusal takes the rating back, to what the server took last.
    const quint64 serial = ++m_feedbackSerial;
    // operator[] creates a missing entry with newest 0. Serials start at 1, so 0 means that no
    // change was waiting and the rating before this click is the one to fall back on. With a
    // change already waiting, oldRating is itself unconfirmed and must not be taken.
    FeedbackInFlight& inFlight = m_feedbackInFlight[elementMsgId];
    if (inFlight.newest == 0)
        inFlight.confirmed = oldRating;
    inFlight.newest = serial;
    // The entry is filled in before the request goes out, so that an answer finds it however early
    // it comes.
    const QPointer<MessageActions> self(this);
    m_request->messageFeedBack(
        m_room.chatRoomId(), m_room.agentId(), msgId, elementMsgId, newRating,
        common::FT_PERFORMANCE, {},
        [self, elementMsgId, serial, newRating](const Reply& reply) {
            // An answer that arrives can still be a refusal: fun_ret 0 means accepted. Refusals
            // and transport errors both end as not accepted.
            if (reply.fun_ret() == 0) {
                writeLog(LogInfo, kTag, "消息反馈成功, elementMsgId=%lld", elementMsgId);
                if (self)
                    self->onFeedbackAnswered(elementMsgId, serial, newRating, true);
                return;
            }
            writeLog(LogWarning, kTag, "消息反馈失败: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                     reply.err_msg().c_str());
            if (self)
                self->onFeedbackAnswered(elementMsgId, serial, newRating, false);
        },
        [self, elementMsgId, serial, newRating](int code, const QString& text) {
            writeLog(LogWarning, kTag, "消息反馈失败: %d %s", code, qUtf8Printable(text));
            if (self)
                self->onFeedbackAnswered(elementMsgId, serial, newRating, false);
        });
    return true;
}

// Settles one rating change. Say a row rated 0 is liked (serial 1) and then disliked (serial 2).
// If 1 is accepted, confirmed becomes 4 while the row goes on showing 1; if 2 is then refused, the
// row returns to 4. Had 1 been refused too, it would return to 0.
void MessageActions::onFeedbackAnswered(qint64 elementMsgId, quint64 serial, int rating,
                                        bool accepted)
{
    const auto found = m_feedbackInFlight.find(elementMsgId);
    // The entry goes away with the newest change's answer, so an older answer that arrives after
    // it changes nothing.
    if (found == m_feedbackInFlight.end())
        return;
    if (serial != found->newest) {
        // A newer change is on its way and decides what shows.
        if (accepted)
            found->confirmed = rating;
        return;
    }
    // Read out before the erase, which invalidates `found`.
    const int confirmed = found->confirmed;
    m_feedbackInFlight.erase(found);
    if (accepted)
        return;
    // The signal goes out even when the message has meanwhile left the list and there is no row to
    // restore.
    setFeedbackRating(elementMsgId, confirmed);
    emit feedbackRolledBack(elementMsgId, confirmed);
}

// Sends reasons and free text for a reply, along with the rating its row has now, so the rating
// should be set first. Nothing in the list changes, and the outcome is just logged, which is why
// the callbacks hold no pointer to this object.
void MessageActions::submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons,
                                          const QString& text)
{
    const int row = m_model.rowForElementId(elementMsgId);
    if (row < 0) {
        // The message is named by its element id: that is what tells which one has gone.
        writeLog(LogWarning, kTag, "submitFeedbackDetail: row 非法, row=%lld",
                 static_cast<long long>(elementMsgId));
        return;
    }
    const ChatMessage& message = m_model.messageAt(row);
    if (message.sender != ChatMessageSender::Bot) {
        writeLog(LogWarning, kTag, "submitFeedbackDetail: 非 Bot 消息, elementMsgId=%lld",
                 elementMsgId);
        return;
    }
    if (!m_request) {
        writeLog(LogWarning, kTag, "submitFeedbackDetail: pbRequest 为空，跳过网络上报");
        return;
    }
    // Reasons "a" and "b" with text "c" give "[a,b]:[c]"; without text it is "[a,b]:", and without
    // reasons the brackets stay, as in "[]:[c]".
    QString content = '[' + reasons.join(',') + "]:";
    if (!text.isEmpty())
        content += '[' + text + ']';
    m_request->messageFeedBack(
        m_room.chatRoomId(), m_room.agentId(), message.msgId, elementMsgId, message.feedbackRating,
        common::FT_CONTENT, content,
        [elementMsgId](const Reply& reply) {
            if (reply.fun_ret() == 0)
                writeLog(LogInfo, kTag, "反馈详情提交成功, elementMsgId=%lld", elementMsgId);
            else
                writeLog(LogWarning, kTag, "反馈详情提交失败: fun_ret=%d, err_msg=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
        },
        [](int code, const QString& message) {
            writeLog(LogWarning, kTag, "反馈详情提交失败: %d %s", code, qUtf8Printable(message));
        });
}

// Translates ids into the rows they hold at this moment and hands over at once, before the list
// can move. Ids without a row are logged and left out, and the rest are still deleted.
void MessageActions::deleteMessagesByElementIds(const QList<qint64>& elementMsgIds,
                                                QObject* context, Done onSuccess, Failed onError)
{
    QList<int> rows;
    for (const qint64 id : elementMsgIds) {
        // Ids of 0 or less are not looked up, because they do not name a single server message.
        const int row = id > 0 ? m_model.rowForElementId(id) : -1;
        if (row < 0)
            writeLog(LogWarning, kTag, "deleteMessagesByRows: row 非法, row=%d", row);
        else
            rows.append(row);
    }
    // When none of the ids has a row, each has been logged already. An empty id list goes on, so
    // that deleteMessagesByRows logs it.
    if (rows.isEmpty() && !elementMsgIds.isEmpty())
        return;
    deleteMessagesByRows(rows, context, std::move(onSuccess), std::move(onError));
}

// Splits the rows in two groups: those without a server id are removed here and now, the others
// wait for the server's confirmation. Invalid rows and rows that are not messages are skipped
// without stopping the rest.
void MessageActions::deleteMessagesByRows(const QList<int>& rows, QObject* context, Done onSuccess,
                                          Failed onError)
{
    if (rows.isEmpty()) {
        writeLog(LogWarning, kTag, "deleteMessagesByRows: rows 为空");
        return;
    }
    // Server rows are held by id, since removing local rows and waiting for the answer both shift
    // row numbers. Local rows have no id to go by, so they are held by number and removed before
    // anything else moves.
    QList<qint64> serverIds;
    QList<int> localRows;
    for (const int row : rows) {
        if (row < 0 || row >= m_model.rowCount()) {
            writeLog(LogWarning, kTag, "deleteMessagesByRows: row 非法, row=%d", row);
            continue;
        }
        const ChatMessage& message = m_model.messageAt(row);
        if (!isMessage(message.sender))
            continue;
        if (message.elementMsgId < 0 || message.msgId < 0) {
            writeLog(LogWarning, kTag,
                     "deleteMessagesByRows: 无效的消息ID, row=%d, elementMsgId=%lld, msgId=%lld",
                     row, message.elementMsgId, message.msgId);
            continue;
        }
        writeLog(LogInfo, kTag, "deleteMessagesByRows: 要删除的ElementID=%lld",
                 message.elementMsgId);
        // An element id of 0 marks a row the server does not know; negative ids were turned away
        // above.
        if (message.elementMsgId > 0)
            serverIds.append(message.elementMsgId);
        else
            localRows.append(row);
    }
    // Highest first, so that the rows still to go keep their numbers.
    std::sort(localRows.begin(), localRows.end(), std::greater<>());
    for (const int row : localRows)
        m_model.removeRowAt(row);
    if (serverIds.isEmpty())
        return;

    if (!m_request) {
        writeLog(LogWarning, kTag, "deleteMessagesByRows: pbRequest 不可用");
        return;
    }
    const QString chatRoomId = m_room.chatRoomId();
    const QString agentId = m_room.agentId();
    writeLog(LogInfo, kTag, "deleteMessagesByRows: chatRoomId=%s, agentId=%s, elementMsgCount=%d",
             qUtf8Printable(chatRoomId), qUtf8Printable(agentId), int(serverIds.size()));
    // Copied into both lambdas, so the caller's functions live until the request is done with
    // them.
    const Callbacks callbacks{context, std::move(onSuccess), std::move(onError)};
    const QPointer<MessageActions> self(this);
    m_request->deleteChatMessages(
        chatRoomId, agentId, std::vector<qint64>(serverIds.begin(), serverIds.end()),
        [self, serverIds, callbacks](const Reply& reply) {
            if (reply.fun_ret() != 0) {
                // The server answered: the rows stay as they are and the refusal is only logged.
                writeLog(LogWarning, kTag, "消息删除失败: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                         reply.err_msg().c_str());
                return;
            }
            writeLog(LogInfo, kTag, "消息删除成功, elementMsgCount=%d", int(serverIds.size()));
            // This object and the caller's context are checked separately, as either may be gone
            // first. The rows go before onSuccess runs, so the caller finds the list already
            // updated.
            if (self)
                self->onDeleteConfirmed(serverIds);
            callbacks.succeed();
        },
        [callbacks](int code, const QString& message) {
            writeLog(LogWarning, kTag, "消息删除失败: %d %s", code, qUtf8Printable(message));
            callbacks.fail(code, message);
        });
}

void MessageActions::onDeleteConfirmed(const QList<qint64>& elementIds)
{
    // The rows as they stand now: the list may have moved while the server answered.
    QList<int> rows;
    for (const qint64 id : elementIds) {
        const int row = m_model.rowForElementId(id);
        if (row >= 0)
            rows.append(row);
    }
    // The dividers go first, while the messages are still in the list and `rows` is right. That
    // may shift the numbers, so the messages themselves are then removed by id.
    m_model.removeOrphanedTimeDividers(rows);
    m_model.removeByElementIds(QSet<qint64>(elementIds.begin(), elementIds.end()));
}

// Checks and reads the file, then starts one upload at a time. A false return means nothing was
// sent; apart from the first check, each such case also leaves a notice in the chat. A true return
// means that the result comes through the reply handlers.
bool MessageActions::uploadImage(const QString& filePath)
{
    if (m_uploading || filePath.isEmpty()) {
        writeLog(LogWarning, kTag, "uploadImage: 跳过上传, uploading=%d, filePath=%s",
                 int(m_uploading), qUtf8Printable(filePath));
        return false;
    }
    // Tested before opening, so an oversized file is not read into memory. A missing file has size
    // 0 here, passes, and is reported by the failed open below.
    if (QFileInfo(filePath).size() > kLargestPicture) {
        writeLog(LogWarning, kTag, "uploadImage: 文件超出限制, filePath=%s, maxMB=%d",
                 qUtf8Printable(filePath), kUploadLimitMegabytes);
        notice(sizeLimitNotice());
        return false;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog(LogWarning, kTag, "uploadImage: 打开文件失败, filePath=%s, err=%s",
                 qUtf8Printable(filePath), qUtf8Printable(file.errorString()));
        notice(QStringLiteral("无法读取图片文件"));
        return false;
    }
    // One byte past the limit is enough to tell a file that has grown too large from one of
    // exactly the allowed size, without reading the rest.
    const QByteArray content = file.read(kLargestPicture + 1);
    file.close();
    if (content.isEmpty()) {
        writeLog(LogWarning, kTag, "uploadImage: 文件内容为空, filePath=%s",
                 qUtf8Printable(filePath));
        notice(QStringLiteral("图片文件为空"));
        return false;
    }
    if (content.size() > kLargestPicture) {
        // The file grew after its size was read.
        writeLog(LogWarning, kTag, "uploadImage: 文件超出限制, filePath=%s, maxMB=%d",
                 qUtf8Printable(filePath), kUploadLimitMegabytes);
        notice(sizeLimitNotice());
        return false;
    }
    if (!m_request) {
        writeLog(LogWarning, kTag, "uploadImage: pbRequest 不可用, filePath=%s",
                 qUtf8Printable(filePath));
        notice(QStringLiteral("pbRequest 不可用"));
        return false;
    }
    // Set before the request goes out: a handler that ran at once would clear it, and setting it
    // afterwards would block later uploads.
    m_uploading = true;
    // The handlers need the size just for their log lines, so they capture this number instead of
    // the whole picture.
    const qsizetype bytes = content.size();
    writeLog(LogInfo, kTag, "uploadImage: 开始上传, filePath=%s, bytes=%d",
             qUtf8Printable(filePath), int(bytes));
    const QPointer<MessageActions> self(this);
    m_request->uploadFile(
        content,
        [self, filePath, bytes](const Reply& reply) {
            if (self)
                self->onUploadReply(reply, filePath, bytes);
        },
        [self, filePath, bytes](int code, const QString& message) {
            if (!self)
                return;
            // Cleared before failUpload sends its signal, so that a slot connected to it can start
            // another upload.
            self->m_uploading = false;
            writeLog(LogWarning, kTag,
                     "uploadImage: 上传失败(网络错误), code=%d, msg=%s, bytes=%d, filePath=%s",
                     code, qUtf8Printable(message), int(bytes), qUtf8Printable(filePath));
            self->failUpload(filePath, QStringLiteral("图片上传失败: ") + message);
        });
    return true;
}

// A reply counts as success after three checks: fun_ret is 0, the buffer parses as UploadFileRsp,
// and the file URL is not empty. Each failure ends in failUpload and leaves the pending picture
// alone.
void MessageActions::onUploadReply(const Reply& reply, const QString& filePath, qsizetype bytes)
{
    // The upload is over whatever the reply says, so the flag is cleared ahead of every return.
    m_uploading = false;
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kTag,
                 "uploadImage: 上传失败(业务错误), fun_ret=%d, err_msg=%s, bytes=%d, filePath=%s",
                 reply.fun_ret(), reply.err_msg().c_str(), int(bytes), qUtf8Printable(filePath));
        failUpload(filePath,
                   QStringLiteral("图片上传失败: ") + QString::fromStdString(reply.err_msg()));
        return;
    }
    nexo::qz::e_proxy::UploadFileRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag,
                 "uploadImage: UploadFileRsp 解析失败, bytes=%d, buffer_size=%d, filePath=%s",
                 int(bytes), int(reply.buffer().size()), qUtf8Printable(filePath));
        failUpload(filePath, QStringLiteral("图片上传失败: UploadFileRsp 解析失败"));
        return;
    }
    const std::string oneLine = response.ShortDebugString();
    writeLog(LogInfo, kTag, "uploadFile rsp: %s, buffer_size=%d", oneLine.c_str(),
             int(reply.buffer().size()));
    if (response.file_url().empty()) {
        writeLog(LogWarning, kTag, "uploadImage: 上传成功但 file_url 为空, rsp=%s, filePath=%s",
                 oneLine.c_str(), qUtf8Printable(filePath));
        failUpload(filePath, QStringLiteral("图片上传失败: 上传成功但未获取到文件地址"));
        return;
    }
    finishUpload(QString::fromStdString(response.file_url()), filePath);
}

// Replaces the waiting picture, keeping the list at one entry. If one was waiting,
// pendingImagesChanged fires twice, first with the list empty and then with the new picture;
// otherwise it fires once.
void MessageActions::finishUpload(const QString& url, const QString& filePath)
{
    clearPendingImages();
    m_pendingImages.append({url, filePath});
    emit pendingImagesChanged();
}

// Ends an upload that had started. The notice is in the chat before the signal goes out, and
// m_uploading must already be false.
void MessageActions::failUpload(const QString& filePath, const QString& text)
{
    notice(text);
    emit imageUploadFailed(filePath);
}

void MessageActions::clearPendingImages()
{
    // With nothing waiting there is no change to announce, so listeners are not woken.
    if (m_pendingImages.isEmpty())
        return;
    m_pendingImages.clear();
    emit pendingImagesChanged();
}

// Shows the text in the chat itself, as a system row, which isMessage keeps out of deletions.
void MessageActions::notice(const QString& text)
{
    m_model.appendSystemMessage(text);
}

} // namespace lumiaro
