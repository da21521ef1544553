#pragma once

#include "chat/model/ChatMessage.h"

#include <optional>

namespace lumiaro {

/// The row of a wire element, or nothing when the element is not shown. Fills neither senderId,
/// chatRoomId, reqId nor streaming: the caller knows them.
std::optional<ChatMessage> fromMsgElement(const nexo::qz::common::MsgElement& element,
                                          bool fromSelf, qint64 msgTimeMs, qint64 msgId);

/// A message the user sends: text for type 1, an image address (under review) for type 3.
ChatMessage buildOutgoingChatMessage(const QString& content, int msgType, int inputSource,
                                     int fromSpeech);

ChatMessage buildTimeDividerMessage(const QString& label, qint64 timeMs);

/// The wire element that carries an outgoing message.
nexo::qz::common::MsgElement toSendElement(const ChatMessage& message);

} // namespace lumiaro
