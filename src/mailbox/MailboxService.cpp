#include "mailbox/MailboxService.h"
#include "mailbox/ReplyError.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <optional>
#include <utility>

namespace {

constexpr const char* kLogTag = "MailboxService";

namespace common = nexo::qz::common;
namespace e_proxy = nexo::qz::e_proxy;
using Reply = nexo::qz::e_connect_server::Reply;

using lumiaro::mailbox::replyError;

bool isExpired(const common::SiteMsgInfo& message)
{
    return message.status() == common::SITE_MSG_STATUS_INVALID;
}

/// Wraps a reply handler so that it runs only while the user who asked is still signed in; an
/// answer for someone else fails instead.
template <typename Handler>
ReplyCallback forSameUser(const char* operation, Handler handler, FailureCallback onError)
{
    return [operation, user = UserConfig::userId(), handler = std::move(handler),
            onError = std::move(onError)](const Reply& reply) {
        if (UserConfig::userId() != user) {
            writeLog(LogWarning, kLogTag, "%s: reply for a signed-out user dropped", operation);
            callIfSet(onError, kLocalFailure, QStringLiteral("user changed"));
            return;
        }
        handler(reply);
    };
}

FailureCallback transportFailure(const char* operation, FailureCallback onError)
{
    return [operation, onError = std::move(onError)](int code, const QString& message) {
        writeLog(LogWarning, kLogTag, "%s network error: code=%d msg=%s", operation, code,
                 qUtf8Printable(message));
        callIfSet(onError, code, message);
    };
}

}

MailboxService::MailboxService(QObject* parent)
    : QObject(parent)
    , m_request(new NyoPbRequest(this))
{
}

bool MailboxService::getCachedSiteMsgList(std::vector<SiteMsgInfo>& out) const
{
    if (UserConfig::userId().isEmpty())
        return false;
    const QByteArray bytes = UserConfig::getSiteMsgListCache();
    if (bytes.isEmpty())
        return false;
    e_proxy::GetSiteMsgListRsp cached;
    if (!cached.ParseFromArray(bytes.constData(), int(bytes.size()))) {
        writeLog(LogWarning, kLogTag, "getCachedSiteMsgList: 缓存解析失败，忽略缓存");
        return false;
    }
    out.clear();
    for (const SiteMsgInfo& message : cached.msg_infos())
        if (!isExpired(message))
            out.push_back(message);
    return true;
}

void MailboxService::clearCachedSiteMsgList()
{
    UserConfig::setSiteMsgListCache({});
    writeLog(LogInfo, kLogTag, "clearCachedSiteMsgList: 列表缓存已清空");
}

void MailboxService::fetchSiteMsgList(ListCallback onSuccess, FailureCallback onError)
{
    auto onReply = [onSuccess, onError](const Reply& reply) {
        if (const auto error = replyError(reply)) {
            writeLog(LogWarning, kLogTag, "fetchSiteMsgList: business error, %s",
                     qUtf8Printable(error->second));
            callIfSet(onError, error->first, error->second);
            return;
        }
        e_proxy::GetSiteMsgListRsp answer;
        if (reply.buffer().empty() || !answer.ParseFromString(reply.buffer())) {
            writeLog(LogWarning, kLogTag,
                     "fetchSiteMsgList: parse GetSiteMsgListRsp failed, buffer_size=%d",
                     int(reply.buffer().size()));
            callIfSet(onError, kLocalFailure, QStringLiteral("GetSiteMsgListRsp 解析失败"));
            return;
        }
        e_proxy::GetSiteMsgListRsp kept;
        kept.set_next_max_time(answer.next_max_time());
        kept.set_total(answer.total());
        std::vector<SiteMsgInfo> messages;
        int dropped = 0;
        for (const SiteMsgInfo& message : answer.msg_infos()) {
            if (isExpired(message)) {
                ++dropped;
                continue;
            }
            *kept.add_msg_infos() = message;
            messages.push_back(message);
        }
        const std::string bytes = kept.SerializeAsString();
        UserConfig::setSiteMsgListCache(QByteArray(bytes.data(), qsizetype(bytes.size())));
        writeLog(LogInfo, kLogTag,
                 "fetchSiteMsgList: success, count=%d total=%d invalid_filtered=%d",
                 int(messages.size()), answer.total(), dropped);
        callIfSet(onSuccess, messages);
    };
    m_request->getSiteMsgList(forSameUser("fetchSiteMsgList", std::move(onReply), onError),
                              transportFailure("fetchSiteMsgList", onError));
}

void MailboxService::markSiteMsgRead(qint64 messageId, FailureCallback onError)
{
    m_pendingReadIds.insert(messageId);
    auto onReply = [](const Reply& reply) {
        if (const auto error = replyError(reply))
            writeLog(LogWarning, kLogTag, "markSiteMsgRead: business error, fun_ret=%d",
                     error->first);
    };
    m_request->updateSiteMsgStatus({messageId},
                                   forSameUser("markSiteMsgRead", std::move(onReply), {}),
                                   transportFailure("markSiteMsgRead", std::move(onError)));
}

void MailboxService::flushCachedSiteMsgRead()
{
    if (m_pendingReadIds.empty())
        return;
    std::vector<SiteMsgInfo> cached;
    const bool read = getCachedSiteMsgList(cached);
    bool changed = false;
    for (SiteMsgInfo& message : cached) {
        if (m_pendingReadIds.contains(message.msg_id())
            && message.status() != common::SITE_MSG_STATUS_READ) {
            message.set_status(common::SITE_MSG_STATUS_READ);
            changed = true;
        }
    }
    if (changed) {
        e_proxy::GetSiteMsgListRsp rewritten;
        for (const SiteMsgInfo& message : cached)
            *rewritten.add_msg_infos() = message;
        const std::string bytes = rewritten.SerializeAsString();
        UserConfig::setSiteMsgListCache(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    const char* suffix = !read ? ", 无缓存" : changed ? ", 缓存已同步" : ", 无变化";
    writeLog(LogInfo, kLogTag, "flushCachedSiteMsgRead: pending=%d%s", int(m_pendingReadIds.size()),
             suffix);
    m_pendingReadIds.clear();
}

void MailboxService::fetchSiteMsgDetail(qint64 messageId, DetailCallback onSuccess,
                                        FailureCallback onError)
{
    auto onReply = [onSuccess, onError](const Reply& reply) {
        if (const auto error = replyError(reply)) {
            writeLog(LogWarning, kLogTag, "fetchSiteMsgDetail: business error, %s",
                     qUtf8Printable(error->second));
            callIfSet(onError, error->first, error->second);
            return;
        }
        e_proxy::GetSiteMsgDetailRsp answer;
        if (reply.buffer().empty() || !answer.ParseFromString(reply.buffer())
            || answer.msg_infos_size() == 0) {
            writeLog(LogWarning, kLogTag,
                     "fetchSiteMsgDetail: parse failed or empty, buffer_size=%d",
                     int(reply.buffer().size()));
            callIfSet(onError, kLocalFailure, QStringLiteral("GetSiteMsgDetailRsp 解析失败"));
            return;
        }
        callIfSet(onSuccess, answer.msg_infos(0));
    };
    m_request->getSiteMsgDetail({messageId},
                                forSameUser("fetchSiteMsgDetail", std::move(onReply), onError),
                                transportFailure("fetchSiteMsgDetail", onError));
}

void MailboxService::reportSiteMsgJump(qint64 messageId, DoneCallback onSuccess,
                                       FailureCallback onError)
{
    auto onReply = [onSuccess, onError](const Reply& reply) {
        if (const auto error = replyError(reply)) {
            writeLog(LogWarning, kLogTag, "reportSiteMsgJump: business error, %s",
                     qUtf8Printable(error->second));
            callIfSet(onError, error->first, error->second);
            return;
        }
        callIfSet(onSuccess);
    };
    m_request->handleSiteMsgJump(messageId,
                                 forSameUser("reportSiteMsgJump", std::move(onReply), onError),
                                 transportFailure("reportSiteMsgJump", onError));
}
