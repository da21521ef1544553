/*
 * Encodes values and item lists into length-prefixed bytes, and rebuilds a dictionary of positions
 * by walking such bytes from front to back. The plain walk points straight into the input, while
 * the encrypted one pulls ciphertext through a small sliding window and notes cipher states for
 * large values. In both walks a later item replaces an earlier one with the same key, and an empty
 * value removes it. A shared guard decides what remains of the map when an item turns out to be
 * malformed.
 */
#include "kvstore/QVCoder.h"

#include "kvstore/CoreLog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <random>
#include <stdexcept>

namespace qvst {

uint32_t randomSizeHolder(uint32_t width)
{
    static constexpr uint64_t bounds[] = {0, 0x80, 0x4000, 0x200000, 0x10000000, 0x100000000};
    if (width < 1 || width > 5)
        width = 4;
    std::minstd_rand generator(static_cast<unsigned>(std::time(nullptr)));
    // The range for a width starts where the shorter form ends: width 2 draws from 0x80 up to
    // 0x3FFF. A width outside 1 to 5 is treated as 4.
    const uint64_t low = bounds[width - 1];
    const uint64_t high = bounds[width];
    return static_cast<uint32_t>(low + generator() % (high - low));
}

namespace {

// Key sizes go into 16-bit holder fields; a key of 0xFFFB bytes leaves 4 bytes there for the two
// length varints.
constexpr uint32_t MaxKeyLength = 0xFFFB;

/// The decrypted window over a ciphertext dictionary. Window offsets stay congruent to the
/// cipher's block boundaries, so that decryption runs block by block.
class DecryptingInput {
public:
    DecryptingInput(const uint8_t* data, size_t size, AESCrypt& crypter)
        : m_data(data)
        , m_size(size)
        , m_crypter(crypter)
        , m_window(static_cast<uint8_t*>(std::malloc(32)))
        , m_capacity(32)
    {
        if (!m_window)
            throw std::runtime_error(std::strerror(ENOMEM));
        // Starting at the cipher's offset inside its block keeps window and cipher aligned: with
        // num 5 the first byte lands at window offset 5, and 11 more bytes reach the boundary.
        m_readPos = m_fill = m_keepFrom = crypter.status().num;
    }
    ~DecryptingInput() { std::free(m_window); }
    DecryptingInput(const DecryptingInput&) = delete;
    DecryptingInput& operator=(const DecryptingInput&) = delete;

    size_t position() const { return m_position; }
    bool atEnd() const { return m_position == m_size; }
    size_t bytesLeft() const { return m_size - m_position; }

    // Moves both positions without decrypting, so it belongs before the first read, with the
    // cipher already standing at the target.
    void seek(size_t added)
    {
        if (added > m_size - m_position)
            throw std::out_of_range("OutOfSpace");
        m_position += added;
        m_decryptedUpTo += added;
    }

    // Makes at least `n` unread plain bytes available, or as many as the input still has. With
    // `keepFromHere` the current read position becomes the oldest byte that later compaction must
    // preserve.
    void prepare(size_t n, bool keepFromHere)
    {
        if (keepFromHere)
            m_keepFrom = m_readPos;
        if (m_fill - m_readPos >= n)
            return;
        const size_t missing = n - (m_fill - m_readPos);
        const size_t num = m_crypter.status().num;
        size_t want;
        if (num != 0) {
            const size_t first = AES_KEY_LEN - num;
            // Decryption stops on a block boundary: with num 5 and 20 bytes missing, 11 finish the
            // block and the other 9 round up to 16, so 27 are decrypted.
            want = missing < first ? first : first + roundUp(missing - first);
        } else {
            want = roundUp(missing);
        }
        // Near the end of the input fewer bytes than asked may come, so readers check the position
        // against the size themselves.
        want = std::min(want, m_size - m_decryptedUpTo);
        if (m_capacity - m_fill < want) {
            if (m_keepFrom > 15) {
                // Only whole blocks are dropped, which keeps the window aligned. With the kept
                // mark at 37, 32 bytes go and the marked byte moves to offset 5.
                const size_t drop = m_keepFrom & ~size_t(15);
                std::memmove(m_window, m_window + drop, m_fill - drop);
                m_readPos -= drop;
                m_fill -= drop;
                m_keepFrom = 0;
            }
            // Compaction may free too little room, and then the window grows by the full amount
            // wanted.
            if (m_capacity - m_fill < want)
                grow(m_capacity + want);
        }
        m_crypter.decrypt(m_data + m_decryptedUpTo, m_window + m_fill, want);
        m_decryptedUpTo += want;
        m_fill += want;
    }

    uint8_t readRawByte()
    {
        if (m_position == m_size) {
            throw std::out_of_range("reach end, m_position: " + std::to_string(m_position)
                                    + ", m_size: " + std::to_string(m_size));
        }
        ++m_position;
        return m_window[m_readPos++];
    }

    int32_t readVarint32(bool keepFromHere)
    {
        // Ten bytes cover the longest varint, so the byte reads below need no further decryption.
        prepare(10, keepFromHere);
        return readVarint32From([this] { return readRawByte(); });
    }

    // Copies the bytes out, because a later refill may move or overwrite the window. The caller
    // must have checked the length against the bytes left.
    std::string takeBytes(size_t length)
    {
        prepare(length, false);
        std::string bytes(reinterpret_cast<const char*>(m_window + m_readPos), length);
        m_readPos += length;
        m_position += length;
        return bytes;
    }

    /// The value of the item that starts at `itemStart`, whose key (`keySize` bytes) was just read.
    CryptKVHolder readValue(uint32_t keySize, size_t itemStart)
    {
        const int32_t signedLength = readVarint32(false);
        if (signedLength < 0)
            throw std::length_error("InvalidProtocolBuffer negativeSize");
        const auto length = static_cast<uint32_t>(signedLength);
        if (length > m_size - m_position)
            throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
        // Measured, not recomputed from the lengths: a varint may be longer than its shortest
        // form (padded with 0x80 bytes), and the holder must span the item's real bytes.
        const auto header = static_cast<uint32_t>(m_position - itemStart);
        // A small value is copied into its holder. A larger one stays in the file, and its holder
        // records the item's place and the cipher state needed to decrypt it again.
        if (length <= CryptKVHolder::MemoryLimit) {
            prepare(length, false);
            QVBuffer value(m_window + m_readPos, length, false);
            m_readPos += length;
            m_position += length;
            return CryptKVHolder::inMemory(std::move(value));
        }
        CipherStatus status;
        // The cipher has run ahead of the item, so its state is wound back by the unread plain
        // bytes plus the header: 12 unread and a 20-byte header make 32. This is why the window
        // must still hold the item from its start.
        m_crypter.rewindStatus(m_data + m_decryptedUpTo, m_window + m_fill,
                               (m_fill - m_readPos) + header, status);
        CryptKVHolder holder = CryptKVHolder::inFile(
            keySize, length, static_cast<uint32_t>(itemStart), status, header);
        m_position += length;
        if (m_fill - m_readPos >= length) {
            m_readPos += length;
            return holder;
        }
        // Part of the value is already decrypted, so only the rest has to go through the cipher.
        skipUndecrypted(length - (m_fill - m_readPos));
        return holder;
    }

private:
    // The mask works because the block length is a power of two; 17 becomes 32, and 16 stays 16.
    static size_t roundUp(size_t n) { return (n + AES_KEY_LEN - 1) & ~(AES_KEY_LEN - 1); }

    void grow(size_t capacity)
    {
        auto* bigger = static_cast<uint8_t*>(std::realloc(m_window, capacity));
        if (!bigger)
            throw std::runtime_error(std::strerror(ENOMEM));
        m_window = bigger;
        m_capacity = capacity;
    }

    /// Drives the cipher past the rest of a large value without keeping it.
    void skipUndecrypted(size_t missing)
    {
        const size_t take = std::min(roundUp(missing), m_size - m_decryptedUpTo);
        size_t done = 0;
        size_t last = 0;
        while (done < take) {
            last = std::min(AES_KEY_LEN, take - done);
            // Each block overwrites the start of the window, since the plain bytes are not wanted
            // but the cipher's state must advance through them.
            m_crypter.decrypt(m_data + m_decryptedUpTo + done, m_window, last);
            done += last;
        }
        m_decryptedUpTo += take;
        m_fill = last;
        // Bytes decrypted beyond the value belong to the next item. With 40 missing and 48 taken,
        // the last block holds 16 bytes and reading resumes at 8, leaving 8 unread.
        m_readPos = m_fill - (take - missing);
        m_keepFrom = 0;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    // Counts ciphertext already consumed by the cipher; its lead over `m_position` equals the
    // unread bytes, `m_fill - m_readPos`.
    size_t m_decryptedUpTo = 0;
    AESCrypt& m_crypter;
    uint8_t* m_window;
    size_t m_capacity;
    size_t m_readPos = 0;
    size_t m_fill = 0;
    // Oldest window offset that must survive compaction.
    size_t m_keepFrom = 0;
};

void logDecodeError(const char* what)
{
    QVLogError("%s", what);
}

void decodePlain(PlainMap& map, const QVBuffer& input, size_t start)
{
    CodedInput in(input.data(), input.length());
    // A nonzero start must be the first byte of an item, because nothing in the bytes marks item
    // boundaries.
    if (start != 0)
        in.seek(start);
    else
        in.readVarint32();
    while (!in.atEnd()) {
        const size_t itemStart = in.position();
        const int32_t keyLength = in.readVarint32();
        if (keyLength < 0)
            throw std::length_error("InvalidProtocolBuffer negativeSize");
        if (static_cast<size_t>(keyLength) > in.size() - in.position())
            throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
        if (static_cast<uint32_t>(keyLength) > MaxKeyLength)
            throw std::length_error("QVST key too large for uint16 holder");
        std::string_view key(reinterpret_cast<const char*>(input.data() + in.position()),
                             static_cast<size_t>(keyLength));
        in.seek(static_cast<size_t>(keyLength));
        // A zero key length has no value after it, so the next byte begins a new item.
        if (key.empty())
            continue;
        const int32_t valueLength = in.readVarint32();
        if (valueLength < 0)
            throw std::length_error("InvalidProtocolBuffer negativeSize");
        if (static_cast<size_t>(valueLength) > in.size() - in.position())
            throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
        // Measures key length, key and value length together. An item at 100 with a 3-byte key and
        // one-byte varints gives 5, so its value begins at 105. The limit still matters for legal
        // keys: 65531 bytes plus a 3-byte and a 2-byte varint make 65536.
        const size_t computed = in.position() - itemStart;
        if (computed > 0xFFFF)
            throw std::length_error("QVST computed KV size too large for uint16 holder");
        in.seek(static_cast<size_t>(valueLength));
        if (valueLength != 0) {
            KVHolder holder;
            holder.computedKVSize = static_cast<uint16_t>(computed);
            holder.keySize = static_cast<uint16_t>(keyLength);
            holder.valueSize = static_cast<uint32_t>(valueLength);
            holder.offset = static_cast<uint32_t>(itemStart);
            auto found = map.find(key);
            if (found != map.end())
                found->second = holder;
            else
                map.emplace(std::string(key), holder);
        } else if (auto found = map.find(key); found != map.end()) {
            // A zero value length records a removal; for an unknown key it changes nothing.
            map.erase(found);
        }
    }
}

void decodeCrypt(CryptMap& map, const QVBuffer& input, AESCrypt& crypter, size_t start)
{
    DecryptingInput in(input.data(), input.length(), crypter);
    if (start != 0)
        in.seek(start);
    else
        in.readVarint32(true);
    // Each round begins by marking the item's start as kept, so that a large value can wind the
    // cipher back to it.
    while (!in.atEnd()) {
        const size_t itemStart = in.position();
        const int32_t keyLength = in.readVarint32(true);
        if (keyLength < 0)
            throw std::length_error("InvalidProtocolBuffer negativeSize");
        if (static_cast<size_t>(keyLength) > in.bytesLeft())
            throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
        if (static_cast<uint32_t>(keyLength) > MaxKeyLength)
            throw std::length_error("QVST key too large for uint16 holder");
        std::string key = in.takeBytes(static_cast<size_t>(keyLength));
        if (key.empty())
            continue;
        CryptKVHolder holder = in.readValue(static_cast<uint32_t>(keyLength), itemStart);
        if (holder.valueSize() != 0)
            map.insert_or_assign(std::move(key), std::move(holder));
        else
            map.erase(key);
    }
}

// Greedy decoding writes straight into the caller's map, so items before the error stay. Otherwise
// a fresh map is swapped in after a full decode, which also discards the old entries. Errors end
// here in the log; the caller gets no result, and a cipher used on the way is not wound back.
template <typename Map, typename Decode>
void decodeGuarded(Map& map, bool greedy, Decode&& decode)
{
    try {
        if (greedy) {
            decode(map);
        } else {
            Map fresh;
            decode(fresh);
            map.swap(fresh);
        }
    } catch (const std::exception& error) {
        logDecodeError(error.what());
    } catch (...) {
        logDecodeError("prepare encode fail");
    }
}

}

namespace QVCoder {

QVBuffer encodeDataWithObject(const QVBuffer& data)
{
    try {
        if (data.length() > 0xFFFFFFFFu)
            throw std::length_error("QVBuffer is too large to encode");
        // The buffer is sized exactly: 300 bytes need a 2-byte length, so 302 are allocated.
        QVBuffer encoded(varint32Size(static_cast<uint32_t>(data.length())) + data.length());
        CodedOutput out(encoded.data(), encoded.length());
        out.writeData(data);
        return encoded;
    } catch (const std::exception& error) {
        QVLogError("%s", error.what());
    } catch (...) {
        QVLogError("encode fail");
    }
    return {};
}

QVBuffer encodeList(const KeyValueList& items)
{
    try {
        // Summed in 64 bits so that the total cannot wrap before it is compared with the 32-bit
        // limit.
        uint64_t total = 0;
        for (const auto& [key, value] : items) {
            if (key.empty())
                continue;
            // The sizing pass must skip and count just what the writing pass emits. A 2-byte key
            // with a 3-byte value adds 1 + 2 + 1 + 3 = 7, and the container varint brings the
            // buffer to 8.
            total += varint32Size(static_cast<uint32_t>(key.size())) + key.size();
            total += varint32Size(static_cast<uint32_t>(value.length())) + value.length();
        }
        if (total > 0xFFFFFFFFu)
            throw std::length_error("QVBuffer is too large to encode");
        const auto container = static_cast<uint32_t>(total);
        QVBuffer encoded(varint32Size(container) + container);
        CodedOutput out(encoded.data(), encoded.length());
        out.writeVarint32(container);
        for (const auto& [key, value] : items) {
            if (key.empty())
                continue;
            out.writeString(key);
            out.writeData(value);
        }
        return encoded;
    } catch (const std::exception& error) {
        QVLogError("%s", error.what());
    } catch (...) {
        QVLogError("encode fail");
    }
    return {};
}

std::pair<uint32_t, uint32_t> containerSize(const QVBuffer& encoded)
{
    if (encoded.empty())
        return {0, 0};
    try {
        CodedInput in(encoded.data(), encoded.length());
        const auto size = static_cast<uint32_t>(in.readVarint32());
        return {size, static_cast<uint32_t>(in.position())};
    } catch (...) {
        // An unreadable varint gives the same answer as an empty buffer, a width of 0.
        return {0, 0};
    }
}

void decodeOneMap(PlainMap& map, const QVBuffer& input, size_t start, bool greedy)
{
    decodeGuarded(map, greedy, [&](PlainMap& target) { decodePlain(target, input, start); });
}

void decodeOneMap(CryptMap& map, const QVBuffer& input, AESCrypt& crypter, size_t start,
                  bool greedy)
{
    decodeGuarded(map, greedy,
                  [&](CryptMap& target) { decodeCrypt(target, input, crypter, start); });
}

}

}
