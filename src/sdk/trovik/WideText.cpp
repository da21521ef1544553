#include "sdk/trovik/WideText.h"

#include <type_traits>

namespace Trovik {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t point)
{
    if (point > kLastCodePoint || (point >= 0xD800 && point <= 0xDFFF))
        point = kReplacement;
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

}

std::string utf8FromWide(const wchar_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const wchar_t* at = text; *at; ++at) {
        char32_t point = char32_t(std::make_unsigned_t<wchar_t>(*at));
        if constexpr (sizeof(wchar_t) == 2) {
            if (isHighSurrogate(point) && isLowSurrogate(char32_t(at[1]))) {
                point = 0x10000 + ((point - 0xD800) << 10) + (char32_t(at[1]) - 0xDC00);
                ++at;
            }
        }
        appendUtf8(out, point);
    }
    return out;
}

}
