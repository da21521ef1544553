#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace nexo::qz::common {
class PushMsg;
}

/// Takes the frames of a push-carrying websocket apart and hands each push to the features that
/// subscribed to its type. A frame is a `Reply` whose `buffer` holds a `PushMsg`. GUI thread.
class PushRouter : public QObject {
    Q_OBJECT

public:
    /// Receives the push whole: its `msg_type`, and the payload still serialised in `msg_buff`.
    using Handler = std::function<void(const nexo::qz::common::PushMsg& push)>;

    /// The tag under which the pushes and their handlers log, wherever the handler lives.
    static constexpr const char* kLogTag = "ChatRoomViewModel";

    explicit PushRouter(QObject* parent = nullptr);
    ~PushRouter() override;

    /// `handler` hears every push of `pushType` (an `EPushMsgType`) for as long as `context`
    /// lives. Several subscribers of one type hear it in the order they subscribed.
    void subscribe(int pushType, QObject* context, Handler handler);

    /// One binary frame of the connection.
    void handleFrame(const QByteArray& frame);
    /// One push, already out of its envelope.
    void route(const nexo::qz::common::PushMsg& push);

signals:
    /// A reply with a non-zero `fun_ret`: it carries no push, but may end the session.
    void replyFailed(int funRet);

private:
    struct Subscription {
        int pushType;
        QPointer<QObject> context;
        Handler handler;
    };

    void forget(const QObject* context);

    std::vector<Subscription> m_subscriptions;
};
