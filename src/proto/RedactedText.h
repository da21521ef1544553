#pragma once

#include <string>

namespace google::protobuf {
class Message;
}

namespace proto {

/// The one-line text form of `message`, fit for a log: tokens, signatures, keys, sign-in codes,
/// phone numbers and e-mail addresses read "***", byte fields give only their size, and unknown
/// fields are left out. Use it wherever `ShortDebugString` or `DebugString` comes to mind.
std::string redactedText(const google::protobuf::Message& message);

} // namespace proto
