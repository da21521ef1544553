#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

/// Reading and writing JSON without exceptions: bad input only ever yields the default.
namespace grsdk {

using Json = nlohmann::json;

/// Null for a text that is not JSON, or is nested too deeply to be copied or written safely.
Json parseJsonOrNull(std::string_view text);

/// Compact, with sorted keys. Bytes that are not UTF-8 become U+FFFD, where `dump` would throw.
std::string toJsonText(const Json& value);

/// Null when `object` is not an object or lacks the key, so that calls can be nested.
const Json& jsonMember(const Json& object, std::string_view key);

/// A string member as it is, any other non-null member as its JSON text, else the default.
std::string jsonGetString(const Json& object, std::string_view key,
                          std::string_view defaultValue = {});

/// The member when it is a string, else the empty text.
std::string jsonStringOnly(const Json& object, std::string_view key);

bool isNonEmptyArray(const Json& value);

/// False only when `text` is an object whose member `key` is a non-empty array.
bool jsonArrayMissingOrEmpty(std::string_view text, std::string_view key);

/// `text` with every member of the object `members` set; unchanged when it is not an object.
std::string jsonTextSetMembers(const std::string& text, const Json& members);

/// The object `baseText` (or an empty one) with the non-null members of `overlay` set on it.
Json mergeNonNull(const Json& overlay, std::string_view baseText);

/// Sets `key` unless `text` is empty.
void setUnlessEmpty(Json& object, std::string_view key, std::string text);

}
