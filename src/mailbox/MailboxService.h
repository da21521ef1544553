#pragma once

#include "net/ReplyCallbacks.h"
#include "proto/push_common.pb.h"

#include <QObject>

#include <functional>
#include <set>
#include <vector>

class NyoPbRequest;

/// The signed-in user's site messages: the server's calls, a per-user cache of the last list so
/// that the mailbox draws at once, and the messages opened since the mailbox was last closed.
/// GUI thread.
///
/// An answer that arrives after the user changed is dropped: its error callback hears
/// `kLocalFailure`, and nothing is stored for the new user.
class MailboxService : public QObject {
    Q_OBJECT

public:
    using SiteMsgInfo = nexo::qz::common::SiteMsgInfo;
    using ListCallback = std::function<void(const std::vector<SiteMsgInfo>&)>;
    using DetailCallback = std::function<void(const SiteMsgInfo&)>;
    using DoneCallback = std::function<void()>;

    explicit MailboxService(QObject* parent = nullptr);

    /// True when a cache was read, which may hold no message. Expired messages are left out.
    bool getCachedSiteMsgList(std::vector<SiteMsgInfo>& out) const;
    void clearCachedSiteMsgList();

    /// Stores the answer, without its expired messages, as the cache. An empty body is a failure.
    void fetchSiteMsgList(ListCallback onSuccess, FailureCallback onError);
    /// Counts the message as read in the cache at the next flush, whatever the server answers.
    /// `onError` hears of transport failures only.
    void markSiteMsgRead(qint64 messageId, FailureCallback onError = {});
    /// Carries the messages marked read into the cache; the mailbox calls it when it closes.
    void flushCachedSiteMsgRead();
    /// The message as the server has it now, expired ones included.
    void fetchSiteMsgDetail(qint64 messageId, DetailCallback onSuccess, FailureCallback onError);
    /// Claims a message's reward.
    void reportSiteMsgJump(qint64 messageId, DoneCallback onSuccess, FailureCallback onError);

    std::size_t pendingReadCount() const { return m_pendingReadIds.size(); }
    /// At logout: the marks belong to the user who made them.
    void dropPendingReads() { m_pendingReadIds.clear(); }

private:
    std::set<qint64> m_pendingReadIds;
    NyoPbRequest* m_request;
};
