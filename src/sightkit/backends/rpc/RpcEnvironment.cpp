/*
 * Turns environment variables into the switches, limits and maps that steer the remote back-end,
 * and holds the text helpers for that. This code keeps no value between calls. Unreadable text
 * leads to a default, an empty map or a value within range, so callers have no error to handle.
 */
#include "sightkit/backends/rpc/RpcEnvironment.h"

#include "sightkit/util/JsonText.h"
#include "sightkit/util/Settings.h"

#include <algorithm>
#include <cstdlib>

namespace grsdk::rpc {
namespace {

constexpr std::size_t kDefaultInflight = 4;
constexpr int kMinCandidates = 1;
constexpr int kMaxCandidates = 20;

std::string trimmed(const std::string& text, const char* blanks)
{
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string lowered(std::string text)
{
    for (char& c : text) {
        // Changes ASCII letters alone, whatever the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

TextMap mapOfJsonObject(const std::string& text)
{
    TextMap map;
    const Json object = parseJsonOrNull(text);
    if (!object.is_object())
        return map;
    for (const auto& [name, value] : object.items()) {
        if (!value.is_string())
            continue;
        std::string trimmedValue = TrimBlanks(value.get<std::string>());
        if (!name.empty() && !trimmedValue.empty())
            map[name] = std::move(trimmedValue);
    }
    return map;
}

TextMap mapOfPairs(const std::string& text)
{
    TextMap map;
    std::size_t start = 0;
    // The bound is inclusive, and `start` passes the end after the last piece. For "a=x,b=y" the
    // pieces begin at 0 and 4, then `start` becomes 8 and exceeds the length of 7.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        const std::size_t equals = piece.find('=');
        // The first equals sign splits the piece, so "a=b=c" gives key "a" and value "b=c". A
        // later pair with the same key replaces the earlier one.
        if (equals == std::string::npos || equals == 0)
            continue;
        std::string key = TrimBlanks(piece.substr(0, equals));
        std::string value = TrimBlanks(piece.substr(equals + 1));
        if (!key.empty() && !value.empty())
            map[std::move(key)] = std::move(value);
    }
    return map;
}

}

std::string TrimBlanks(const std::string& text)
{
    return trimmed(text, " \t");
}

std::string GetEnvString(const char* name)
{
    return environmentText(name);
}

bool FixturesForced()
{
    const char* value = std::getenv("GRSDK_FORCE_FIXTURE");
    // Wider than FlagEnabled: the first character decides, so "2" counts as set, while "0" and
    // empty text do not.
    return value && value[0] != '\0' && value[0] != '0';
}

bool FlagEnabled(const char* name)
{
    const char* value = std::getenv(name);
    if (!value)
        return false;
    const std::string flag = lowered(trimmed(value, " \t\r\n"));
    return flag == "1" || flag == "true" || flag == "on" || flag == "yes";
}

bool DetectFdRetryEnabled()
{
    return FlagEnabled("GRSDK_DETECT_FD_RETRY");
}

bool OcrBatchEnabled()
{
    return FlagEnabled("GRSDK_OCR_BATCH");
}

bool RagBatchEnabled()
{
    return FlagEnabled("GRSDK_RAG_BATCH");
}

bool SkillCropBatchEnabled()
{
    return FlagEnabled("GRSDK_SKILL_CROP_BATCH");
}

std::size_t MaxInflight(std::size_t n)
{
    const char* value = std::getenv("GRSDK_MAX_INFLIGHT");
    const std::optional<int> cap = value ? parseLeadingInt(value) : std::nullopt;
    if (!cap)
        return std::min(kDefaultInflight, n);
    // Zero or less lifts the cap. For n = 10, an unset variable gives 4, "6" gives 6 and "0" gives
    // 10; the result never exceeds n.
    return *cap <= 0 ? n : std::min(static_cast<std::size_t>(*cap), n);
}

bool ModelIoLogEnabled()
{
    return GetEnvString("GRSDK_MODEL_IO_LOG") == "1";
}

int VecsvcLimit()
{
    // Digits after blanks and a sign, the rest ignored; strtoll saturates where atoi would
    // overflow.
    const long long limit = std::strtoll(GetEnvString("GRSDK_VECSVC_LIMIT").c_str(), nullptr, 10);
    // Text without digits reads as 0 and is raised to 1; "50" is lowered to 20.
    return static_cast<int>(std::clamp<long long>(limit, kMinCandidates, kMaxCandidates));
}

TextMap ParseDomainMap(const std::string& text)
{
    const std::string blankless = TrimBlanks(text);
    if (blankless.empty())
        return {};
    // Text with a leading brace is read as JSON alone: if it does not parse, the map is empty and
    // the pair form is not tried.
    return blankless.starts_with('{') ? mapOfJsonObject(blankless) : mapOfPairs(blankless);
}

}
