#pragma once

#include "chat/model/ChatMessage.h"
#include "proto/e_chat.pb.h"
#include "proto/e_common.pb.h"

#include <functional>
#include <string>

namespace lumiaro {

// One-line texts of wire messages and chat rows for the log, in UTF-8. Free texts are cut at 200
// or 100 bytes and lists show three items at most, so a line stays short whatever arrives.

std::string describeSendMessageRsp(const nexo::qz::e_chat_server::SendMessageRsp& rsp);
std::string describeMsgInfo(const nexo::qz::common::MsgInfo& info);
std::string describeMsgDetail(const nexo::qz::common::MsgDetail& detail);
std::string describeMsgElement(const nexo::qz::common::MsgElement& element);
std::string describeChatMessage(const ChatMessage& message);
std::string describeChatRoomInfo(const nexo::qz::common::ChatRoomInfo& room);

const char* genStatusName(int status);
const char* msgTypeName(int type);
const char* chatModeName(int mode);
const char* msgEventName(int event);
const char* chatMessageSenderName(ChatMessageSender sender);

/// Appends `value`, or its first `limit` bytes followed by "...(truncated)" when it is longer.
void appendTruncated(std::string& out, const std::string& value, std::size_t limit);
/// Appends the review and generation state of a picture.
void appendImageGenInfo(std::string& out, const nexo::qz::common::ImageMsgContent& image);

/// Answers whether the bubbles hold a decoded picture for an address; asked under the cache's
/// own lock. The view layer installs it; without one every picture reads as not loaded.
using LoadedImageProbe = std::function<bool(const std::string& imageUrl)>;
void setLoadedImageProbe(LoadedImageProbe probe);

} // namespace lumiaro
