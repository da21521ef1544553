#pragma once

#include "kvstore/QVBuffer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvst {

constexpr uint32_t varint32Size(uint32_t value)
{
    if (value < (1u << 7))
        return 1;
    if (value < (1u << 14))
        return 2;
    if (value < (1u << 21))
        return 3;
    if (value < (1u << 28))
        return 4;
    return 5;
}

constexpr uint32_t varint64Size(uint64_t value)
{
    uint32_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

/// A negative int32 is written sign-extended to 64 bits, so it takes ten bytes.
constexpr uint32_t int32Size(int32_t value)
{
    return value < 0 ? 10 : varint32Size(static_cast<uint32_t>(value));
}

/// A write cursor over a buffer it does not own; it never grows, and every write checks the room
/// first, raising a standard error and writing nothing when it is short.
class CodedOutput {
public:
    CodedOutput(uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    size_t position() const { return m_position; }
    void setPosition(size_t position) { m_position = position; }
    void seek(size_t added) { m_position += added; }
    size_t spaceLeft() const { return m_size > m_position ? m_size - m_position : 0; }

    void checkRoom(size_t length) const;
    void writeRawByte(uint8_t value);
    void writeRawData(const QVBuffer& data);
    void writeRawBytes(const void* data, size_t length);
    void writeVarint32(uint32_t value);
    void writeVarint64(uint64_t value);
    void writeInt32(int32_t value);
    void writeData(const QVBuffer& data);
    void writeString(std::string_view text);
    void writeFixed32(uint32_t value);
    void writeDouble(double value);

private:
    void writeVarint32Unchecked(uint32_t value);
    void writeVarint64Unchecked(uint64_t value);

    uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

/// A read cursor over bytes it does not own. Errors are raised with the texts of the format.
class CodedInput {
public:
    CodedInput(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }

    size_t position() const { return m_position; }
    size_t size() const { return m_size; }
    bool atEnd() const { return m_position == m_size; }
    void seek(size_t added);

    uint8_t readRawByte();
    int32_t readVarint32();
    int64_t readVarint64();
    double readDouble();
    uint32_t readFixed32();
    /// A varint length and that many bytes, borrowed from the input.
    std::string_view readLengthDelimited();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

/// Reads a varint32 by the same rules from any byte source (`next()` gives one byte).
template <typename ByteSource>
int32_t readVarint32From(ByteSource&& next);

}

#include "kvstore/CodedStream.inl"
