#pragma once

#include "kvstore/AESCrypt.h"
#include "kvstore/CodedStream.h"
#include "kvstore/QVBuffer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qvst {

/// Where one item of a plain store lies; the value is read in place from the mapping.
struct KVHolder {
    uint16_t computedKVSize = 0; ///< key-length varint, key and value-length varint
    uint16_t keySize = 0;
    uint32_t valueSize = 0;
    uint32_t offset = 0; ///< item start, from the start of the dictionary area

    KVHolder() = default;
    KVHolder(uint32_t keyLength, uint32_t valueLength, uint32_t itemOffset)
        : computedKVSize(static_cast<uint16_t>(varint32Size(keyLength) + keyLength
                                               + varint32Size(valueLength)))
        , keySize(static_cast<uint16_t>(keyLength))
        , valueSize(valueLength)
        , offset(itemOffset)
    {
    }

    uint32_t end() const { return offset + computedKVSize + valueSize; }
};

/// One item of an encrypted store: small values in plaintext, large ones by offset and the cipher
/// status at the item's start, so they can be decrypted on demand.
class CryptKVHolder {
public:
    enum Kind : uint8_t { Small = 0, Heap = 1, Offset = 2 };
    static constexpr size_t SmallCapacity = 27;
    static constexpr size_t MemoryLimit = 256; ///< larger values stay in the file

    CryptKVHolder() = default;
    CryptKVHolder(CryptKVHolder&& other) noexcept;
    CryptKVHolder& operator=(CryptKVHolder&& other) noexcept;
    CryptKVHolder(const CryptKVHolder&) = delete;
    CryptKVHolder& operator=(const CryptKVHolder&) = delete;
    ~CryptKVHolder();

    /// Keeps a plaintext value of at most 256 bytes; takes over an owned heap block when it can.
    static CryptKVHolder inMemory(QVBuffer&& value);
    /// `headerSize` is the item's bytes before its value as they lie in the file: key-length
    /// varint, key and value-length varint. A damaged log that was kept may hold longer varints
    /// than the writer's own, so it is taken as read, never recomputed.
    static CryptKVHolder inFile(uint32_t keySize, uint32_t valueSize, uint32_t offset,
                                const CipherStatus& status, uint32_t headerSize);

    Kind kind() const { return m_kind; }
    uint32_t valueSize() const;
    /// The plaintext of a small or heap holder, borrowed.
    QVBuffer plainValue() const;
    /// The value, decrypting an offset holder from the dictionary with a clone of `crypter`.
    QVBuffer readValue(const uint8_t* dictionary, const AESCrypt& crypter) const;

    uint32_t offset() const { return m_kind == Offset ? m_file.offset : 0; }
    uint32_t keySize() const { return m_kind == Offset ? m_file.keySize : 0; }
    uint32_t itemSize() const;
    const CipherStatus& status() const { return m_file.status; }
    void moveTo(uint32_t offset, const CipherStatus& status);

private:
    void reset();

    Kind m_kind = Small;
    union {
        struct {
            uint8_t size;
            uint8_t bytes[SmallCapacity];
        } m_small = {0, {}};
        struct {
            uint32_t size;
            uint8_t* data;
        } m_heap;
        struct {
            uint8_t computedKVSize; ///< the two length varints as stored, without the key
            uint16_t keySize;
            uint32_t valueSize;
            uint32_t offset;
            CipherStatus status;
        } m_file;
    };
};

struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

template <typename Holder>
using ItemMap = std::unordered_map<std::string, Holder, KeyHash, std::equal_to<>>;
using PlainMap = ItemMap<KVHolder>;
using CryptMap = ItemMap<CryptKVHolder>;

}
