#include "sightkit/py/JsonScan.h"

namespace grsdk {
namespace {

char unescaped(char c)
{
    switch (c) {
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return c;
    }
}

}

std::string scanJsonStringField(std::string_view json, std::string_view key)
{
    constexpr std::size_t none = std::string_view::npos;
    const std::string quotedKey = '"' + std::string(key) + '"';
    const std::size_t keyStart = json.find(quotedKey);
    const std::size_t colon = keyStart == none ? none : json.find(':', keyStart + quotedKey.size());
    const std::size_t quote = colon == none ? none : json.find_first_not_of(" \t", colon + 1);
    if (quote == none || json[quote] != '"')
        return {};

    std::string value;
    for (std::size_t i = quote + 1; i < json.size() && json[i] != '"'; ++i)
        value += json[i] == '\\' && i + 1 < json.size() ? unescaped(json[++i]) : json[i];
    return value;
}

}
