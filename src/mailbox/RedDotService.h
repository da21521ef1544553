#pragma once

#include "net/ReplyCallbacks.h"
#include "proto/push_common.pb.h"

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class NyoPbRequest;
class PushRouter;

/// The server's unread markers, by position. GUI thread.
class RedDotService : public QObject {
    Q_OBJECT

public:
    using RedDotPos = nexo::qz::common::RedDotPos;
    using States = std::map<int, bool>;
    using FetchCallback = std::function<void(const States&)>;

    explicit RedDotService(QObject* parent = nullptr);

    /// No positions asks for all. A later fetch, or `clear`, makes the answer stale: it is then
    /// dropped without a callback.
    void fetchRedDotInfo(const std::vector<RedDotPos>& positions = {}, FetchCallback onSuccess = {},
                         FailureCallback onError = {});
    /// The dot goes out once the server has confirmed, unless `clear` came first. `onError` hears
    /// of transport failures only.
    void markRead(RedDotPos pos, FailureCallback onError = {});
    /// Applies the red dots that the server pushes on `router`'s connection from now on.
    void subscribeToPushes(PushRouter& router);
    /// Emits on a change. Putting out the mailbox's dot puts out the home button's too.
    void applyRedDot(int pos, bool hasRedDot);
    /// For logout: emits false for every known position, and forgets them.
    void clear();

    bool hasRedDot(RedDotPos pos) const;
    bool hasState(RedDotPos pos) const { return m_states.contains(pos); }

signals:
    void redDotUpdated(nexo::qz::common::RedDotPos pos, bool hasRedDot);

private:
    void onFetchReply(const nexo::qz::e_connect_server::Reply& reply,
                      const FetchCallback& onSuccess, const FailureCallback& onError);
    void onReadReply(const nexo::qz::e_connect_server::Reply& reply, RedDotPos pos);

    NyoPbRequest* m_request;
    States m_states;
    quint64 m_epoch = 0;
    /// Counts the logouts; a read mark's answer counts only in the session that sent it.
    quint64 m_session = 0;
};
