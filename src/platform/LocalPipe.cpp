/*
 * Checks a pipe name in two passes: one for forbidden characters, one that decodes strict UTF-8 to
 * count the UTF-16 units that the limit is given in.
 */
#include "platform/LocalPipe.h"

namespace platform {

namespace {

constexpr std::size_t kMaxNameUnits = 200;

/// The length in UTF-16 code units of strict UTF-8 text; empty for invalid UTF-8 (overlong forms,
/// surrogates and code points past U+10FFFF included).
std::optional<std::size_t> utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t point = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            point = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            point = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            point = lead & 0x07;
        } else {
            // Stray continuation bytes end here, as do 0xc0 and 0xc1, which could only begin
            // overlong forms.
            return std::nullopt;
        }
        // Keeps the loop below from reading past the end of a truncated sequence.
        if (i + length > text.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return std::nullopt;
            point = (point << 6) | (next & 0x3f);
        }
        // The bytes e0 80 80 decode to 0, below 0x800, and are refused.
        const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
        if (overlong || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff)
            return std::nullopt;
        // U+1F600 needs a surrogate pair, so its four bytes count as 2.
        units += point >= 0x10000 ? 2 : 1;
        i += length;
    }
    return units;
}

}

bool isValidPipeName(std::string_view name)
{
    // The explicit 5 keeps the NUL in the set.
    if (name.find_first_of(std::string_view("\\/\r\n\0", 5)) != std::string_view::npos)
        return false;
    const auto units = utf16Length(name);
    // An empty name counts 0 units and fails here.
    return units && *units >= 1 && *units <= kMaxNameUnits;
}

}
