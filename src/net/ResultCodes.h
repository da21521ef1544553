#pragma once

#include "net/WireFwd.h"

#include <QString>

/// The server's results that the program tells apart: a `fun_ret`, or the `ret_code` of a status.
namespace resultcode {

inline constexpr int kAccessTokenExpired = -3000002;
inline constexpr int kInvitationRequired = -3000012;
inline constexpr int kInvitationInvalid = -3000013;
inline constexpr int kInvitationUnusable = -3000014;
inline constexpr int kSignedInElsewhere = -3000015;
inline constexpr int kVerifyCodeExpired = -3000016;
inline constexpr int kVerifyCodeWrong = -3000017;
inline constexpr int kVerifyCodeUsed = -3000018;
inline constexpr int kAccountBanned = -3000022;
inline constexpr int kMinorCurfew = -3000023;

/// True when the server no longer accepts the credential, so that the user must be signed out.
bool endsSession(int code);

/// 0 when the call succeeded; otherwise its `fun_ret`, or the gateway's `ret` if it never ran.
int of(const nexo::qz::e_connect_server::Reply& reply);

}

/// What the user is told of `code`; empty for a code without a text of its own.
QString resultCodeMessage(int code);
