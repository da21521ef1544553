#include "sightkit/util/Base64.h"

#include <algorithm>
#include <optional>

namespace grsdk {
namespace {

enum class Alphabet { Standard, AlsoUrlSafe };

std::optional<unsigned> digitValue(char c, Alphabet alphabet)
{
    const bool urlSafe = alphabet == Alphabet::AlsoUrlSafe;
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+' || (urlSafe && c == '-'))
        return 62;
    if (c == '/' || (urlSafe && c == '_'))
        return 63;
    return std::nullopt;
}

std::vector<std::uint8_t> decode(std::string_view digits, Alphabet alphabet, std::size_t limit)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::min(limit, digits.size() / 4 * 3 + 2));
    unsigned pending = 0;
    int pendingBits = 0;
    for (const char c : digits) {
        if (bytes.size() == limit)
            break;
        const auto value = digitValue(c, alphabet);
        if (!value)
            continue;
        pending = pending << 6 | *value;
        pendingBits += 6;
        if (pendingBits >= 8) {
            pendingBits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
        }
    }
    return bytes;
}

/// Empty for a data URL that lacks its comma.
std::optional<std::string_view> payloadOf(std::string_view text)
{
    if (!text.starts_with("data:"))
        return text;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    return text.substr(comma + 1);
}

}

std::vector<std::uint8_t> decodeBase64Payload(std::string_view text)
{
    return decode(payloadOf(text).value_or(text), Alphabet::Standard, text.size());
}

std::vector<std::uint8_t> decodeBase64Prefix(std::string_view text, std::size_t limit)
{
    const std::string_view payload = payloadOf(text).value_or("");
    return decode(payload.substr(0, payload.find('=')), Alphabet::AlsoUrlSafe, limit);
}

}
