#pragma once

#include <string>
#include <string_view>

namespace grsdk {

/// The string after the first `"key":` in a JSON text, found without parsing: the text may hold a
/// whole image. \u escapes are not decoded. Empty when there is no such string.
std::string scanJsonStringField(std::string_view json, std::string_view key);

}
