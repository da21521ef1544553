#pragma once

#include "net/WireFwd.h"

#include <QObject>

#include <atomic>
#include <functional>

class NyoPbRequest;

/// One `RefreshToken` call, made on the GUI thread whichever thread asks for it. Its waiters are
/// the connections of `finished`, so each is called on its own thread, or dropped with its context.
class TokenRenewal : public QObject {
    Q_OBJECT

public:
    /// Gets the server's answer, or null when there is none to read; then `finish` must be called.
    using Handler = std::function<void(TokenRenewal& renewal,
                                       const nexo::qz::e_proxy::RefreshTokenRsp* response)>;

    /// Any thread. Waiters may connect at once; nothing is sent before `send`. `send` or
    /// `abandon` must follow, else the waiters are never told and the renewal is never deleted.
    static TokenRenewal* create(Handler handler);
    /// Any thread. The call is made, and the handler runs, later on the GUI thread.
    void send();

    /// Tells the waiters, then deletes itself. GUI thread.
    void finish(bool renewed);
    /// The call is dropped and the handler will not run; the waiters learn of a failure on a later
    /// turn of the GUI thread's loop. Any thread.
    void abandon();

signals:
    void finished(bool renewed);

private:
    explicit TokenRenewal(Handler handler);

    void refreshTokenInternal();
    void onReply(const nexo::qz::e_connect_server::Reply& reply);
    void handle(const nexo::qz::e_proxy::RefreshTokenRsp* response);

    Handler m_handler;
    NyoPbRequest* m_request = nullptr;
    bool m_done = false;
    /// Set at once by `abandon`, so that a send already queued sends nothing.
    std::atomic<bool> m_abandoned = false;
};
