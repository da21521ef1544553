#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace grsdk {

/// Decodes standard base64 or a data URL, skipping every character outside the alphabet.
std::vector<std::uint8_t> decodeBase64Payload(std::string_view text);

/// Decodes at most `limit` bytes of standard or URL-safe base64, or of a data URL, up to the first
/// padding character. A data URL without a comma gives nothing.
std::vector<std::uint8_t> decodeBase64Prefix(std::string_view text, std::size_t limit);

}
