#pragma once

#include "net/WireFwd.h"

#include <QByteArray>
#include <QString>

#include <string>

/// Empty, with a warning, when the message cannot be serialised.
QByteArray serializeMessage(const google::protobuf::Message& message);

/// A frame of the chat stream. It carries no credential: the socket was opened with one.
QByteArray serializeChatStreamRequest(const google::protobuf::Message& body);

/// Builds the `Request` that every call and frame travels in. Any thread.
namespace envelope {

using Request = nexo::qz::e_connect_server::Request;

/// The envelope of the call that `body` is the request of: an `XReq` goes to the function `X` of
/// the service in the same schema. The body is not stored yet.
Request forCall(const google::protobuf::Message& body);

/// Stores `body`, and the id of the game being played if there is one.
void setBody(Request& request, const google::protobuf::Message& body);

/// Adds the signed-in user's credential and the channel id.
void fillAuthInfo(Request& request);
void fillAuthInfo(Request& request, const nexo::qz::common::AuthInfo& authInfo);

/// A credential as it travels, in envelopes and in connect headers.
std::string encodeAuthInfo(const nexo::qz::common::AuthInfo& authInfo);

/// The game that envelopes name from now on; empty for none. The play session sets it.
void setCurrentGameId(const QString& gameId);
QString currentGameId();

}
