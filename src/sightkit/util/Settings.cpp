#include "sightkit/util/Settings.h"

#include <charconv>
#include <cstdlib>

namespace grsdk {
namespace {

// from_chars, unlike strtod, ignores the locale that the host may have set.
template <typename Number>
std::optional<Number> parseLeading(const std::string& text)
{
    std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string::npos)
        return std::nullopt;
    if (text[start] == '+' && text[start + 1] != '-')
        ++start;
    Number value{};
    if (std::from_chars(text.data() + start, text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

}

std::string environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string firstNonEmpty(std::initializer_list<std::string> texts)
{
    for (const std::string& text : texts) {
        if (!text.empty())
            return text;
    }
    return {};
}

std::optional<int> parseLeadingInt(const std::string& text)
{
    return parseLeading<int>(text);
}

std::optional<double> parseLeadingDouble(const std::string& text)
{
    return parseLeading<double>(text);
}

}
