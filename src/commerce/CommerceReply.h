#pragma once

#include "core/log/Log.h"
#include "net/ReplyCallbacks.h"
#include "proto/e_connect.pb.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

// What the commerce calls share in turning an answer into a value or a failure.
namespace commerce::detail {

extern const char kTag[];

/// Key texts followed directly by their values, in order, for the text that is signed.
QString pairs(std::initializer_list<std::pair<const char*, QString>> list);

/// A refusal, an empty body or one that does not parse ends in `onFailure`; else `onParsed` gets
/// the parsed answer.
template <typename Message>
void handleRpcReply(const nexo::qz::e_connect_server::Reply& reply, const char* name,
                    const std::function<void(const Message&)>& onParsed,
                    const std::function<void(int, const QString&)>& onFailure)
{
    if (reply.fun_ret() != 0) {
        const QString message =
            QStringLiteral("fun_ret=%1 err_msg=%2")
                .arg(QString::number(reply.fun_ret()), QString::fromStdString(reply.err_msg()));
        writeLog(LogWarning, kTag, "%s: 业务错误, %s", name, qUtf8Printable(message));
        callIfSet(onFailure, reply.fun_ret(), message);
        return;
    }
    if (reply.buffer().empty()) {
        writeLog(LogWarning, kTag, "%s: buffer 为空", name);
        callIfSet(onFailure, kLocalFailure, QStringLiteral("响应 buffer 为空"));
        return;
    }
    Message message;
    if (!message.ParseFromString(reply.buffer())) {
        writeLog(LogWarning, kTag, "%s: ParseFromString 失败, buffer_size=%zu", name,
                 reply.buffer().size());
        callIfSet(onFailure, kLocalFailure, QStringLiteral("响应解析失败"));
        return;
    }
    onParsed(message);
}

}
