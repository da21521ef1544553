#include "mailbox/RedDotService.h"
#include "mailbox/ReplyError.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "net/PushRouter.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QMetaType>
#include <QStringList>

#include <optional>
#include <utility>

namespace {

constexpr const char* kLogTag = "RedDotService";

using nexo::qz::common::RED_POS_HOME_MSG;
using nexo::qz::common::RED_POS_SITE_MSG;
using Reply = nexo::qz::e_connect_server::Reply;

using lumiaro::mailbox::replyError;

}

RedDotService::RedDotService(QObject* parent)
    : QObject(parent)
    , m_request(new NyoPbRequest(this))
{
    qRegisterMetaType<nexo::qz::common::RedDotPos>("nexo::qz::common::RedDotPos");
}

bool RedDotService::hasRedDot(RedDotPos pos) const
{
    const auto found = m_states.find(pos);
    return found != m_states.end() && found->second;
}

void RedDotService::subscribeToPushes(PushRouter& router)
{
    namespace common = nexo::qz::common;
    router.subscribe(common::ETT_RED_DOT, this, [this](const common::PushMsg& push) {
        common::RedDotInfo dot;
        if (!dot.ParseFromString(push.notification_data().msg_buff())) {
            writeLog(LogWarning, PushRouter::kLogTag, "RedDotInfo 反序列化失败");
            return;
        }
        const bool hasRedDot = dot.status() == common::RED_DOT_STATUS_UNREAD;
        writeLog(LogInfo, PushRouter::kLogTag, "收到红点通知: pos=%d status=%d hasRedDot=%d",
                 int(dot.pos()), int(dot.status()), int(hasRedDot));
        applyRedDot(dot.pos(), hasRedDot);
    });
}

void RedDotService::applyRedDot(int pos, bool hasRedDot)
{
    if (!hasRedDot && pos == RED_POS_SITE_MSG)
        applyRedDot(RED_POS_HOME_MSG, false);
    const auto known = m_states.find(pos);
    if (known != m_states.end() && known->second == hasRedDot) {
        writeLog(LogInfo, kLogTag, "applyRedDot: pos=%d unchanged(%d), skip emit", pos,
                 int(hasRedDot));
        return;
    }
    const int previous = known == m_states.end() ? -1 : int(known->second);
    m_states[pos] = hasRedDot;
    writeLog(LogInfo, kLogTag, "applyRedDot: pos=%d %d -> %d", pos, previous, int(hasRedDot));
    emit redDotUpdated(RedDotPos(pos), hasRedDot);
}

void RedDotService::fetchRedDotInfo(const std::vector<RedDotPos>& positions,
                                    FetchCallback onSuccess, FailureCallback onError)
{
    const quint64 epoch = ++m_epoch;
    m_request->getRedDotInfo(
        positions,
        [this, epoch, onSuccess, onError](const Reply& reply) {
            if (epoch != m_epoch) {
                writeLog(LogInfo, kLogTag,
                         "fetchRedDotInfo: drop stale reply, epoch=%llu current=%llu",
                         static_cast<unsigned long long>(epoch),
                         static_cast<unsigned long long>(m_epoch));
                return;
            }
            onFetchReply(reply, onSuccess, onError);
        },
        [onError](int code, const QString& message) {
            writeLog(LogWarning, kLogTag, "fetchRedDotInfo network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onError, code, message);
        });
}

void RedDotService::onFetchReply(const Reply& reply, const FetchCallback& onSuccess,
                                 const FailureCallback& onError)
{
    if (const auto error = replyError(reply)) {
        writeLog(LogWarning, kLogTag, "fetchRedDotInfo: business error, %s",
                 qUtf8Printable(error->second));
        callIfSet(onError, error->first, error->second);
        return;
    }
    nexo::qz::e_proxy::GetRedDotInfoRsp response;
    if (!response.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kLogTag,
                 "fetchRedDotInfo: parse GetRedDotInfoRsp failed, buffer_size=%d",
                 int(reply.buffer().size()));
        callIfSet(onError, -1, QStringLiteral("GetRedDotInfoRsp 解析失败"));
        return;
    }
    const States answer(response.status().begin(), response.status().end());
    QStringList detail;
    for (const auto& [pos, lit] : answer)
        detail << QStringLiteral("%1=%2").arg(pos).arg(lit ? 1 : 0);
    for (const auto& [pos, lit] : answer)
        applyRedDot(pos, lit);
    // Putting out the mailbox's dot above may have put out the home dot that the answer lights.
    if (const auto home = answer.find(RED_POS_HOME_MSG); home != answer.end())
        applyRedDot(RED_POS_HOME_MSG, home->second);
    writeLog(LogInfo, kLogTag, "fetchRedDotInfo: success, count=%d detail=[%s]", int(answer.size()),
             answer.empty() ? "-" : qUtf8Printable(detail.join(u',')));
    callIfSet(onSuccess, answer);
}

void RedDotService::markRead(RedDotPos pos, FailureCallback onError)
{
    const quint64 session = m_session;
    m_request->readRedDot(
        pos,
        [this, pos, session](const Reply& reply) {
            // The dot the user who has left put out says nothing of the next one's.
            if (session != m_session) {
                writeLog(LogInfo, kLogTag, "markRead: drop reply of an earlier session, pos=%d",
                         int(pos));
                return;
            }
            onReadReply(reply, pos);
        },
        [onError](int code, const QString& message) {
            writeLog(LogWarning, kLogTag, "markRead network error: code=%d msg=%s", code,
                     qUtf8Printable(message));
            callIfSet(onError, code, message);
        });
}

void RedDotService::onReadReply(const Reply& reply, RedDotPos pos)
{
    if (const auto error = replyError(reply)) {
        writeLog(LogWarning, kLogTag, "markRead: business error, fun_ret=%d", error->first);
        return;
    }
    writeLog(LogInfo, kLogTag, "markRead: success, pos=%d", int(pos));
    applyRedDot(pos, false);
}

void RedDotService::clear()
{
    ++m_epoch;
    ++m_session;
    writeLog(LogInfo, kLogTag, "clear: reset %d pos(s) to false", int(m_states.size()));
    // A receiver may apply a dot of its own meanwhile.
    const States known = m_states;
    for (const auto& [pos, lit] : known)
        emit redDotUpdated(RedDotPos(pos), false);
    m_states.clear();
}
