#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace grsdk {

using ByteView = std::span<const std::uint8_t>;

inline std::string_view asText(ByteView bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline ByteView asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

/// Whether `size` bytes from `offset` lie inside `bytes`; safe for any two values.
inline bool holds(ByteView bytes, std::size_t offset, std::size_t size)
{
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

inline bool hasTextAt(ByteView bytes, std::size_t offset, std::string_view text)
{
    return offset <= bytes.size() && asText(bytes.subspan(offset)).starts_with(text);
}

/// The unsigned number of `size` bytes, at most four, that the caller knows to lie at `offset`.
inline std::uint32_t littleEndian(ByteView bytes, std::size_t offset, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = value << 8 | bytes[offset + i];
    return value;
}

inline std::uint32_t bigEndian(ByteView bytes, std::size_t offset, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

}
