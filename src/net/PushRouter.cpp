#include "net/PushRouter.h"

#include "core/log/Log.h"
#include "proto/e_connect.pb.h"
#include "proto/push_common.pb.h"

#include <algorithm>

PushRouter::PushRouter(QObject* parent)
    : QObject(parent)
{
}

PushRouter::~PushRouter() = default;

void PushRouter::subscribe(int pushType, QObject* context, Handler handler)
{
    if (!context || !handler)
        return;
    m_subscriptions.push_back({pushType, context, std::move(handler)});
    connect(context, &QObject::destroyed, this, [this, context] { forget(context); });
}

void PushRouter::forget(const QObject* context)
{
    std::erase_if(m_subscriptions, [context](const Subscription& subscription) {
        return subscription.context.isNull() || subscription.context == context;
    });
}

void PushRouter::handleFrame(const QByteArray& frame)
{
    nexo::qz::e_connect_server::Reply reply;
    if (!reply.ParseFromArray(frame.constData(), int(frame.size()))) {
        writeLog(LogWarning, kLogTag, "Reply 反序列化失败");
        return;
    }
    if (reply.fun_ret() != 0) {
        writeLog(LogWarning, kLogTag, "Reply 返回错误: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                 reply.err_msg().c_str());
        emit replyFailed(reply.fun_ret());
        return;
    }
    nexo::qz::common::PushMsg push;
    if (!push.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kLogTag, "PushMsg 反序列化失败");
        return;
    }
    route(push);
}

void PushRouter::route(const nexo::qz::common::PushMsg& push)
{
    // A handler may subscribe or end a subscriber: the push goes to those subscribed when it
    // came, as long as they live.
    std::vector<Subscription> receivers;
    for (const Subscription& subscription : m_subscriptions)
        if (subscription.pushType == push.msg_type() && subscription.context)
            receivers.push_back(subscription);
    if (receivers.empty()) {
        writeLog(LogInfo, kLogTag, "收到非聊天消息类型: %d", int(push.msg_type()));
        return;
    }
    const QPointer<PushRouter> self(this);
    for (const Subscription& receiver : receivers) {
        if (!self)
            return;
        if (receiver.context)
            receiver.handler(push);
    }
}
