#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace kvtest {

/// The key text that the tests and their second process open encrypted stores with.
inline constexpr const char* TestKey = "Zm9yIHRlc3RzIG9ubHksIG5vdCBhIHJlYWwga2V5IQ==";

inline constexpr uint64_t WriterKeys = 16;

inline uint32_t fnv1a(std::string_view text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text)
        hash = (hash ^ c) * 16777619u;
    return hash;
}

inline std::string writerKey(uint64_t number)
{
    return "key" + std::to_string(number % WriterKeys);
}

/// A value that names its own key and number and carries a checksum, so that a value that was
/// never written cannot pass for one. Lengths vary, some above the sizes kept in memory.
inline std::string writerValue(uint64_t number)
{
    std::string body = writerKey(number) + ";" + std::to_string(number) + ";";
    body.append((number * 37) % 300, static_cast<char>('a' + number % 26));
    char sum[16];
    std::snprintf(sum, sizeof sum, ";%08x", fnv1a(body));
    return body + sum;
}

/// The number of a value that `writerValue` made for `key`; nothing for any other text.
inline std::optional<uint64_t> parseWriterValue(std::string_view key, std::string_view value)
{
    const size_t firstSemicolon = value.find(';');
    if (firstSemicolon == std::string_view::npos || value.size() < 9)
        return std::nullopt;
    const size_t secondSemicolon = value.find(';', firstSemicolon + 1);
    if (secondSemicolon == std::string_view::npos)
        return std::nullopt;
    uint64_t number = 0;
    try {
        number = std::stoull(
            std::string(value.substr(firstSemicolon + 1, secondSemicolon - firstSemicolon - 1)));
    } catch (...) {
        return std::nullopt;
    }
    if (writerKey(number) != key || writerValue(number) != value)
        return std::nullopt;
    return number;
}

}
