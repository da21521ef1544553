#pragma once

#include "net/WireFwd.h"

#include <QString>

#include <functional>

/// Receives every answer that parses, whatever its `ret` and `fun_ret`. May be empty.
using ReplyCallback = std::function<void(const nexo::qz::e_connect_server::Reply&)>;

/// Receives a `QNetworkReply::NetworkError` or `kLocalFailure`, and a text. May be empty.
using FailureCallback = std::function<void(int code, const QString& message)>;

/// The code of a failure that neither the transport nor the server reported.
inline constexpr int kLocalFailure = -1;

/// Calls `callback` unless it is empty.
template <typename Signature, typename... Arguments>
void callIfSet(const std::function<Signature>& callback, Arguments&&... arguments)
{
    if (callback)
        callback(std::forward<Arguments>(arguments)...);
}
