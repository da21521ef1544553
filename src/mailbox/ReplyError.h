#pragma once

#include "proto/e_connect.pb.h"

#include <QString>

#include <optional>
#include <utility>

namespace lumiaro::mailbox {

/// The reason a reply of the mailbox's calls is no success, or nothing. A gateway's `ret` fails
/// the call as much as the method's `fun_ret`: a call that never ran has done nothing.
inline std::optional<std::pair<int, QString>>
replyError(const nexo::qz::e_connect_server::Reply& reply)
{
    const QString text = QString::fromStdString(reply.err_msg());
    if (reply.fun_ret() != 0)
        return std::pair{reply.fun_ret(),
                         QStringLiteral("fun_ret=%1 err_msg=%2").arg(reply.fun_ret()).arg(text)};
    if (reply.ret() != 0)
        return std::pair{reply.ret(),
                         QStringLiteral("ret=%1 err_msg=%2").arg(reply.ret()).arg(text)};
    return std::nullopt;
}

}
