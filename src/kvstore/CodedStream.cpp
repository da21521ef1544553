#include "kvstore/CodedStream.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace qvst {

void CodedOutput::checkRoom(size_t length) const
{
    if (m_size < m_position || m_size - m_position < length) {
        throw std::out_of_range("m_position: " + std::to_string(m_position) + ", length: "
                                + std::to_string(length) + ", m_size: " + std::to_string(m_size));
    }
}

void CodedOutput::writeRawByte(uint8_t value)
{
    checkRoom(1);
    m_data[m_position++] = value;
}

void CodedOutput::writeRawData(const QVBuffer& data)
{
    writeRawBytes(data.data(), data.length());
}

void CodedOutput::writeRawBytes(const void* data, size_t length)
{
    checkRoom(length);
    if (length)
        std::memmove(m_data + m_position, data, length);
    m_position += length;
}

void CodedOutput::writeVarint32(uint32_t value)
{
    if (spaceLeft() < 5)
        checkRoom(varint32Size(value));
    writeVarint32Unchecked(value);
}

void CodedOutput::writeVarint64(uint64_t value)
{
    checkRoom(varint64Size(value));
    writeVarint64Unchecked(value);
}

void CodedOutput::writeInt32(int32_t value)
{
    if (value < 0)
        writeVarint64(static_cast<uint64_t>(static_cast<int64_t>(value)));
    else
        writeVarint32(static_cast<uint32_t>(value));
}

void CodedOutput::writeVarint32Unchecked(uint32_t value)
{
    while (value >= 0x80) {
        m_data[m_position++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    m_data[m_position++] = static_cast<uint8_t>(value);
}

void CodedOutput::writeVarint64Unchecked(uint64_t value)
{
    while (value >= 0x80) {
        m_data[m_position++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    m_data[m_position++] = static_cast<uint8_t>(value);
}

namespace {

void checkLengthDelimited(size_t room, size_t length, const char* tooLarge, const char* noRoom)
{
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error(tooLarge);
    const uint32_t prefix = varint32Size(static_cast<uint32_t>(length));
    if (room < prefix || room - prefix < length)
        throw std::out_of_range(noRoom);
}

}

void CodedOutput::writeData(const QVBuffer& data)
{
    checkLengthDelimited(spaceLeft(), data.length(), "QVBuffer is too large to encode",
                         "length-delimited QVBuffer exceeds output capacity");
    writeVarint32Unchecked(static_cast<uint32_t>(data.length()));
    if (data.length())
        std::memmove(m_data + m_position, data.data(), data.length());
    m_position += data.length();
}

void CodedOutput::writeString(std::string_view text)
{
    checkLengthDelimited(spaceLeft(), text.size(), "string is too large to encode",
                         "length-delimited string exceeds output capacity");
    writeVarint32Unchecked(static_cast<uint32_t>(text.size()));
    if (!text.empty())
        std::memmove(m_data + m_position, text.data(), text.size());
    m_position += text.size();
}

void CodedOutput::writeFixed32(uint32_t value)
{
    checkRoom(4);
    for (int i = 0; i < 4; ++i)
        m_data[m_position++] = static_cast<uint8_t>(value >> (8 * i));
}

void CodedOutput::writeDouble(double value)
{
    checkRoom(8);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        m_data[m_position++] = static_cast<uint8_t>(bits >> (8 * i));
}

void CodedInput::seek(size_t added)
{
    if (added > m_size - m_position)
        throw std::out_of_range("OutOfSpace");
    m_position += added;
}

uint8_t CodedInput::readRawByte()
{
    if (m_position == m_size) {
        throw std::out_of_range("reach end, m_position: " + std::to_string(m_position)
                                + ", m_size: " + std::to_string(m_size));
    }
    return m_data[m_position++];
}

int32_t CodedInput::readVarint32()
{
    return readVarint32From([this] { return readRawByte(); });
}

int64_t CodedInput::readVarint64()
{
    uint64_t result = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t byte = readRawByte();
        result |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return static_cast<int64_t>(result);
    }
    throw std::invalid_argument("InvalidProtocolBuffer malformedInt64");
}

double CodedInput::readDouble()
{
    if (m_size - m_position < 8)
        throw std::out_of_range("reach end, m_position: " + std::to_string(m_position)
                                + ", m_size: " + std::to_string(m_size));
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<uint64_t>(m_data[m_position++]) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t CodedInput::readFixed32()
{
    if (m_size - m_position < 4)
        throw std::out_of_range("reach end, m_position: " + std::to_string(m_position)
                                + ", m_size: " + std::to_string(m_size));
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(m_data[m_position++]) << (8 * i);
    return value;
}

std::string_view CodedInput::readLengthDelimited()
{
    const int32_t length = readVarint32();
    if (length < 0)
        throw std::length_error("InvalidProtocolBuffer negativeSize");
    if (static_cast<size_t>(length) > m_size - m_position)
        throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
    std::string_view bytes(reinterpret_cast<const char*>(m_data + m_position),
                           static_cast<size_t>(length));
    m_position += static_cast<size_t>(length);
    return bytes;
}

}
