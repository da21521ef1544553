#include "sightkit/util/JsonText.h"

namespace grsdk {
namespace {

constexpr int kMaxNesting = 128;

// The JSON library parses without recursion, but copies and writes with it.
bool nestedTooDeeply(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            inString = !inString;
        else if (inString)
            i += c == '\\' ? 1 : 0;
        else if ((c == '[' || c == '{') && ++depth > kMaxNesting)
            return true;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return false;
}

}

Json parseJsonOrNull(std::string_view text)
{
    if (nestedTooDeeply(text))
        return nullptr;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return nullptr;
    return value;
}

std::string toJsonText(const Json& value)
{
    return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

const Json& jsonMember(const Json& object, std::string_view key)
{
    static const Json absent;
    const auto member = object.find(key);
    return member == object.end() ? absent : *member;
}

std::string jsonGetString(const Json& object, std::string_view key, std::string_view defaultValue)
{
    const Json& member = jsonMember(object, key);
    if (member.is_null())
        return std::string(defaultValue);
    return member.is_string() ? member.get<std::string>() : toJsonText(member);
}

std::string jsonStringOnly(const Json& object, std::string_view key)
{
    const Json& member = jsonMember(object, key);
    return member.is_string() ? member.get<std::string>() : std::string();
}

bool isNonEmptyArray(const Json& value)
{
    return value.is_array() && !value.empty();
}

bool jsonArrayMissingOrEmpty(std::string_view text, std::string_view key)
{
    const Json object = parseJsonOrNull(text);
    return !isNonEmptyArray(jsonMember(object, key));
}

std::string jsonTextSetMembers(const std::string& text, const Json& members)
{
    Json object = parseJsonOrNull(text);
    if (!object.is_object())
        return text;
    object.update(members);
    return toJsonText(object);
}

Json mergeNonNull(const Json& overlay, std::string_view baseText)
{
    Json merged = parseJsonOrNull(baseText);
    if (!merged.is_object())
        merged = Json::object();
    if (!overlay.is_object())
        return merged;
    for (const auto& [key, value] : overlay.items()) {
        if (!value.is_null())
            merged[key] = value;
    }
    return merged;
}

void setUnlessEmpty(Json& object, std::string_view key, std::string text)
{
    if (!text.empty())
        object[key] = std::move(text);
}

}
