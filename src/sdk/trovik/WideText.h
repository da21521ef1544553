#pragma once

#include <string>

namespace Trovik {

/// UTF-8 of a zero-terminated wide text (UTF-16 where `wchar_t` has 16 bits, UTF-32 where it has
/// 32); empty for null. What is no character becomes U+FFFD.
std::string utf8FromWide(const wchar_t* text);

}
