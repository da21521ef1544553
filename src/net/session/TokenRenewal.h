#pragma once

#include "net/ReplyCallbacks.h"
#include "net/WireFwd.h"

#include <QObject>

#include <functional>

/// One `RefreshToken` call, made on the GUI thread whichever thread wants it. Its waiters are the
/// connections of `finished`, so each is called on its own thread, or dropped with its context.
class TokenRenewal : public QObject {
    Q_OBJECT

public:
    /// Gets the new access token, or null; it must call `finish`.
    using Handler = std::function<void(const nexo::qz::common::TokenInfo* accessToken)>;

    /// Any thread. The handler runs later, on the GUI thread.
    static TokenRenewal* start(Handler handler);

    /// Tells the waiters, then deletes itself.
    void finish(bool renewed);
    /// The handler will not run; the waiters learn of a failure on the next turn of the loop.
    void abandon();

signals:
    void finished(bool renewed);

private:
    explicit TokenRenewal(Handler handler);

    void refreshTokenInternal();
    void onReply(const nexo::qz::e_connect_server::Reply& reply);
    void failWithoutResponse();

    Handler m_handler;
};
