#include "kvstore/KVHolder.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qvst {

CryptKVHolder::CryptKVHolder(CryptKVHolder&& other) noexcept
{
    *this = std::move(other);
}

CryptKVHolder& CryptKVHolder::operator=(CryptKVHolder&& other) noexcept
{
    if (this == &other)
        return *this;
    reset();
    m_kind = other.m_kind;
    switch (m_kind) {
    case Small:
        m_small = other.m_small;
        break;
    case Heap:
        m_heap = other.m_heap;
        break;
    case Offset:
        m_file = other.m_file;
        break;
    }
    other.m_kind = Small;
    other.m_small = {0, {}};
    return *this;
}

CryptKVHolder::~CryptKVHolder()
{
    reset();
}

void CryptKVHolder::reset()
{
    if (m_kind == Heap)
        std::free(m_heap.data);
    m_kind = Small;
    m_small = {0, {}};
}

CryptKVHolder CryptKVHolder::inMemory(QVBuffer&& value)
{
    CryptKVHolder holder;
    const size_t size = value.length();
    if (size <= SmallCapacity) {
        holder.m_small.size = static_cast<uint8_t>(size);
        if (size)
            std::memcpy(holder.m_small.bytes, value.data(), size);
        return holder;
    }
    uint8_t* block = value.releaseHeapBlock();
    if (!block) {
        QVBuffer copy(value.data(), size, false);
        block = copy.releaseHeapBlock();
    }
    holder.m_kind = Heap;
    holder.m_heap = {static_cast<uint32_t>(size), block};
    return holder;
}

CryptKVHolder CryptKVHolder::inFile(uint32_t keySize, uint32_t valueSize, uint32_t offset,
                                    const CipherStatus& status, uint32_t headerSize)
{
    CryptKVHolder holder;
    holder.m_kind = Offset;
    holder.m_file.computedKVSize = static_cast<uint8_t>(headerSize - keySize);
    holder.m_file.keySize = static_cast<uint16_t>(keySize);
    holder.m_file.valueSize = valueSize;
    holder.m_file.offset = offset;
    holder.m_file.status = status;
    return holder;
}

uint32_t CryptKVHolder::valueSize() const
{
    switch (m_kind) {
    case Small:
        return m_small.size;
    case Heap:
        return m_heap.size;
    case Offset:
        return m_file.valueSize;
    }
    return 0;
}

uint32_t CryptKVHolder::itemSize() const
{
    return m_kind == Offset ? m_file.keySize + m_file.computedKVSize + m_file.valueSize : 0;
}

void CryptKVHolder::moveTo(uint32_t offset, const CipherStatus& status)
{
    m_file.offset = offset;
    m_file.status = status;
}

QVBuffer CryptKVHolder::plainValue() const
{
    if (m_kind == Small)
        return QVBuffer(m_small.bytes, m_small.size, true);
    if (m_kind == Heap)
        return QVBuffer(m_heap.data, m_heap.size, true);
    return {};
}

QVBuffer CryptKVHolder::readValue(const uint8_t* dictionary, const AESCrypt& crypter) const
{
    if (m_kind != Offset)
        return plainValue();
    AESCrypt clone = crypter.withStatus(m_file.status);
    const uint8_t* cipher = dictionary + m_file.offset;
    size_t skip = m_file.keySize + m_file.computedKVSize;
    uint8_t scratch[AES_KEY_LEN];
    while (skip > 0) {
        const size_t part = skip < sizeof scratch ? skip : sizeof scratch;
        clone.decrypt(cipher, scratch, part);
        cipher += part;
        skip -= part;
    }
    QVBuffer value(m_file.valueSize);
    clone.decrypt(cipher, value.data(), m_file.valueSize);
    return value;
}

}
