/*
 * Keeps a key-value map as a log of items in a memory-mapped file, with the log's size, CRC,
 * sequence and IV in a separate meta record. setDataForKey first calls checkLoadData, which
 * compares the live record with the last one seen and loads nothing, the new tail or the whole
 * log. It then checks the lengths, makes room and lets writeItem add the item, which
 * writeActualSize commits by recording the new size and CRC. When room runs out, the live items
 * are packed together under a new sequence number and their cached offsets are updated. m_lock and
 * the exclusive process lock are held across all these steps.
 */
#include "kvstore/QVST.h"

#include "kvstore/CodedStream.h"
#include "kvstore/QVCoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace qvst {

namespace {

// The longest key that still leaves room for its own 3-byte length and a 1-byte value length
// within MaxItemHeader: 3 + 65531 + 1 = 65535. With a value of 128 bytes or more the value length
// takes 2 bytes, and a key this long is refused after all.
constexpr uint32_t MaxKeyLength = 0xFFFB;
// Sizes and offsets are kept in 32 bits, so a key, a value and a whole item each have to stay
// within this.
constexpr uint64_t MaxLength = 0xFFFFFFFFu;
/// Key-length varint, key and value-length varint, as an item holder keeps them.
constexpr uint64_t MaxItemHeader = 0xFFFF;

}

// Pass 0 to begin a checksum, or an earlier result to continue it over the bytes that follow;
// appends depend on this to avoid hashing the whole log again. zlib takes its length as a uInt, so
// long input is fed in pieces of at most 1 GiB: 2.5 GiB takes three calls. With no bytes the start
// value comes back unchanged.
uint32_t crc32Of(uint32_t start, const uint8_t* data, size_t length)
{
    uLong crc = start;
    while (length > 0) {
        const uInt part = static_cast<uInt>(std::min<size_t>(length, 1u << 30));
        crc = ::crc32(crc, data, part);
        data += part;
        length -= part;
    }
    return static_cast<uint32_t>(crc);
}

// ---------------------------------------------------------------------------------------------
// Loading

uint32_t QVST::oldStyleActualSize() const
{
    // This size lives in the first word of the data file, ahead of the bytes that dictionary()
    // returns. Without a mapping the answer is 0, which reads as an empty log.
    return m_file->isFileValid() ? MetaInfo::get32(m_file->memory(), 0) : 0;
}

void QVST::setOldStyleActualSize(uint32_t size)
{
    if (m_file->isFileValid())
        MetaInfo::put32(m_file->memory(), 0, size);
}

void QVST::restartCipher()
{
    // Records older than VersionRandomIV carry no IV of their own, so their stream starts from the
    // cipher's state without one.
    if (m_crypter)
        m_crypter->restartWithIV(m_metaInfo.version >= MetaInfo::VersionRandomIV ? m_metaInfo.vector
                                                                                 : nullptr);
}

void QVST::writeMetaRecord()
{
    if (m_metaFile->isFileValid())
        m_metaInfo.write(m_metaFile->memory());
}

void QVST::checkLoadData()
{
    if (m_needLoadFromFile) {
        ScopedLock shared(&m_sharedProcessLock);
        // Cleared before loading, because fullWriteback returns at once while the flag is set. A
        // repair found during this load can then be written straight away instead of through
        // m_pendingRepair.
        m_needLoadFromFile = false;
        loadFromFile();
        return;
    }
    if (!isMultiProcess() || !m_metaFile->isFileValid())
        return;

    ScopedLock shared(&m_sharedProcessLock);
    MetaInfo live;
    live.read(m_metaFile->memory());
    // Appends leave the sequence alone and full rewrites raise it. An equal sequence therefore
    // means that at most a new tail has to be read, while a different one makes the cached offsets
    // worthless and forces a complete reload.
    if (live.sequence == m_metaInfo.sequence) {
        if (live.crcDigest == m_metaInfo.crcDigest && live.actualSize == m_metaInfo.actualSize)
            return;
        partialLoadFromFile();
    } else {
        QVLogInfo("[%s] oldSeq %u, newSeq %u", m_mmapID.c_str(), m_metaInfo.sequence,
                  live.sequence);
        clearMemoryCache(false);
        loadFromFile();
    }
    if (QVSTHandler* target = handler())
        target->onChangedByOtherProcess(m_mmapID);
}

void QVST::loadFromFile()
{
    loadMetaInfoAndCheck();
    if (m_crypter && m_metaInfo.version >= MetaInfo::VersionRandomIV)
        m_crypter->restartWithIV(m_metaInfo.vector);

    // Another process may have resized the file since it was mapped. The size on disk is compared
    // with the mapped size, and the file is mapped again if they differ.
    if (!m_file->isFileValid())
        m_file->reloadFromFile(m_expectedSize);
    else if (isMultiProcess() && m_file->getFileSize() != m_file->size())
        m_file->reloadFromFile(m_expectedSize);
    if (!m_file->isFileValid()) {
        QVLogError("file [%s] not valid", m_path.c_str());
        m_needLoadFromFile = false;
        return;
    }

    if (!isReadOnly())
        recoverInterruptedRewrite();
    bool loadFromFile = false;
    bool needFullWriteback = false;
    checkDataValid(loadFromFile, needFullWriteback);
    QVLogInfo(
        "loading [%s] with %zu actual size, file size %zu, InterProcess %d, meta info version:%u",
        m_mmapID.c_str(), m_actualSize, m_file->size(), isMultiProcess() ? 1 : 0,
        m_metaInfo.version);

    // An empty log takes the other branch even when its check succeeded, since there is nothing to
    // decode.
    if (loadFromFile && m_actualSize > 0) {
        QVLogInfo("loading [%s] with crc %u sequence %u version %u", m_mmapID.c_str(),
                  m_metaInfo.crcDigest, m_metaInfo.sequence, m_metaInfo.version);
        QVBuffer input(dictionary(), m_actualSize, true);
        if (m_crypter) {
            m_dicCrypt->clear();
            QVCoder::decodeOneMap(*m_dicCrypt, input, *m_crypter, 0, needFullWriteback);
        } else {
            m_dic->clear();
            QVCoder::decodeOneMap(*m_dic, input, 0, needFullWriteback);
        }
        m_output = std::make_unique<CodedOutput>(dictionary(), dictionaryCapacity());
        // The next append has to land directly behind the last accepted byte, or the running
        // checksum and the recorded size would not describe one unbroken log.
        m_output->setPosition(m_actualSize);
        // A log encrypted without a recorded IV is rewritten once, since doFullWriteBack draws a
        // random IV and raises the version, after which this condition is false.
        const bool oldCipherStream = m_crypter && m_metaInfo.version < MetaInfo::VersionRandomIV;
        if (!isReadOnly() && (needFullWriteback || oldCipherStream)) {
            // A repair must be written before anything is appended, or the next append would give
            // the damaged log a valid checksum; a load that follows a cache clear does it below.
            if (m_needLoadFromFile && needFullWriteback)
                m_pendingRepair = true;
            else
                fullWriteback();
        }
    } else {
        ScopedLock exclusive(&m_exclusiveProcessLock);
        m_output = std::make_unique<CodedOutput>(dictionary(), dictionaryCapacity());
        if (!isReadOnly()) {
            // Nonzero here means that the log was refused and the answer was not to recover it.
            // Size 0 is recorded under a new sequence so that other processes drop their copies
            // too. A log that was already empty needs no new sequence.
            if (m_actualSize > 0) {
                writeActualSize(0, 0, nullptr, true);
                sync();
            } else {
                writeActualSize(0, 0, nullptr, false);
            }
        }
    }

    QVLogInfo("loaded [%s] with %zu key-values", m_mmapID.c_str(), itemCount());
    if (QVSTHandler* target = handler())
        target->onLoaded(m_mmapID);
    m_needLoadFromFile = false;

    // The repair had to wait until m_needLoadFromFile was false, as fullWriteback does nothing
    // before that. The pending flag is cleared first so that the repair is not started twice.
    if (m_pendingRepair) {
        m_pendingRepair = false;
        fullWriteback();
    }
}

void QVST::loadMetaInfoAndCheck()
{
    if (!m_metaFile->isFileValid()) {
        m_metaFile->reloadFromFile(0, &m_fileLock);
        if (!m_metaFile->isFileValid()) {
            QVLogError("file [%s] not valid", m_crcPath.c_str());
            return;
        }
    }
    if (!m_diskErrorChecked) {
        m_diskErrorChecked = true;
        checkFileHasDiskError();
    }
    if (!m_metaFile->isFileValid()) {
        QVLogError("file [%s] not valid", m_crcPath.c_str());
        return;
    }
    m_metaInfo.read(m_metaFile->memory());
    if (isReadOnly())
        return;
    // The flags of a record with an unknown version can't be interpreted, so it is taken back to
    // VersionActualSize with no flags. The size, CRC and sequence are kept, and checkDataValid
    // still has to confirm them.
    if (m_metaInfo.version > MetaInfo::VersionHighest) {
        QVLogWarning("meta file [%s] in specious state, version %u, flags 0x%llx", m_mmapID.c_str(),
                     m_metaInfo.version, static_cast<unsigned long long>(m_metaInfo.flags));
        m_metaInfo.version = MetaInfo::VersionActualSize;
        m_metaInfo.flags = 0;
        writeMetaRecord();
    }
    if (m_metaInfo.version > MetaInfo::VersionActualSize) {
        m_enableKeyExpire = m_metaInfo.hasFlag(MetaInfo::FlagKeyExpire);
        if (m_enableKeyExpire && m_enableCompareBeforeSet) {
            QVLogError("enableCompareBeforeSet will be invalid when Expiration is on");
            m_enableCompareBeforeSet = false;
        }
        QVLogInfo("meta file [%s] has flag [%llu]", m_mmapID.c_str(),
                  static_cast<unsigned long long>(m_metaInfo.flags));
    } else if (m_metaInfo.flags != 0) {
        m_metaInfo.flags = 0;
        writeMetaRecord();
    }
}

void QVST::checkFileHasDiskError()
{
    bool needReport = false;
    if (m_metaFile->isDiskOfMMAPFileCorrupted(needReport)) {
        m_metaFile->unmapAndClose();
        removeFile(m_crcPath);
        m_metaFile->reloadFromFile(0);
        if (isMultiProcess()) {
            if (m_metaFile->fd() < 0)
                m_metaFile->open();
            // The process lock works on the descriptor of the meta file. That file has just been
            // deleted and opened anew, so without this step the lock would stay on the old
            // descriptor.
            m_fileLock.rebind(m_metaFile->fd());
        }
    }
    if (!m_file->isFileValid()) {
        m_file->reloadFromFile(m_expectedSize);
    } else if (m_file->isDiskOfMMAPFileCorrupted(needReport)) {
        m_file->unmapAndClose();
        removeFile(m_path);
        m_file->reloadFromFile(m_expectedSize);
    }
    if (!m_file->isFileValid())
        QVLogError("file [%s] not valid", m_path.c_str());
}

// The answer as given, for the log: only `Recover` is acted upon, any other value discards.
static int askHandler(const std::optional<int>& option, bool lengthMismatch, const std::string& id)
{
    int answer = Discard;
    if (QVSTHandler* target = handler())
        answer = lengthMismatch ? target->onLengthMismatch(id) : target->onCrcMismatch(id);
    // The handler has been called by now even if an option is set, so it hears of the mismatch in
    // either case, but the option decides.
    if (option)
        answer = *option;
    return answer;
}

void QVST::checkDataValid(bool& loadFromFile, bool& needFullWriteback)
{
    // Leaves in m_actualSize the number of bytes to use, and in the two flags whether to decode
    // them and whether to rewrite the log afterwards. The flags are set to true here but not to
    // false, so the caller has to pass them in as false.
    const size_t fileSize = m_file->size();
    m_actualSize = m_metaInfo.version >= MetaInfo::VersionActualSize ? m_metaInfo.actualSize
                                                                     : oldStyleActualSize();
    // The log shares the file with the leading size word, so the two together have to fit before a
    // checksum may read that far.
    if (m_actualSize + Fixed32Size <= fileSize) {
        if (checkFileCRCValid(m_actualSize, m_metaInfo.crcDigest) || checkLastConfirmedInfo()) {
            loadFromFile = true;
            return;
        }
        // If the answer is to discard, m_actualSize stays nonzero while loadFromFile stays false,
        // and that pair is what makes the caller record an empty log.
        const int answer = askHandler(m_recoverStrategic, false, m_mmapID);
        if (answer == Recover)
            loadFromFile = needFullWriteback = true;
        QVLogInfo("recover strategic for [%s] is %d", m_mmapID.c_str(), answer);
        return;
    }
    QVLogError("check [%s] error: %zu size in total, file size is %zu", m_mmapID.c_str(),
               m_actualSize, fileSize);
    if (checkLastConfirmedInfo()) {
        loadFromFile = true;
        return;
    }
    const int answer = askHandler(m_recoverStrategic, true, m_mmapID);
    if (answer == Recover) {
        // The recorded size can't be used, so decoding is offered all the file can hold behind its
        // first word: 4092 bytes of a 4096-byte file. The rewrite that follows replaces this guess
        // with the true size.
        m_actualSize = fileSize - Fixed32Size;
        loadFromFile = needFullWriteback = true;
    }
    QVLogInfo("recover strategic for [%s] is %d", m_mmapID.c_str(), answer);
}

bool QVST::checkLastConfirmedInfo()
{
    // Looks for another size and checksum that the file still satisfies, and commits the first
    // pair that fits through writeActualSize. Records below VersionActualSize have no such second
    // pair to fall back on.
    if (m_metaInfo.version < MetaInfo::VersionActualSize)
        return false;
    const size_t fileSize = m_file->size();
    const uint32_t oldStyleSize = oldStyleActualSize();
    // A writer that knows just the old layout updates the size word in the data file and leaves
    // the size in the record behind. If the record's CRC matches the bytes up to that word's size,
    // the word is the newer of the two.
    if (oldStyleSize != m_actualSize) {
        QVLogWarning("oldStyleActualSize %u not equal to meta actual size %lu", oldStyleSize,
                     static_cast<unsigned long>(m_actualSize));
        if (oldStyleSize + Fixed32Size <= fileSize) {
            if (checkFileCRCValid(oldStyleSize, m_metaInfo.crcDigest)) {
                QVLogInfo("looks like [%s] been downgrade & upgrade again", m_mmapID.c_str());
                writeActualSize(oldStyleSize, m_metaInfo.crcDigest, nullptr, false);
                return true;
            }
        } else {
            QVLogWarning("oldStyleActualSize %u greater than file size %lu", oldStyleSize,
                         static_cast<unsigned long>(fileSize));
        }
    }
    // This pair was stored by the last write that raised the sequence. As appends leave earlier
    // bytes alone, the prefix can still be sound when the tail is not: confirmed at 1000 bytes and
    // grown to 1400, a damaged tail costs the last 400 bytes and the load goes on with the first
    // 1000.
    const uint32_t lastSize = m_metaInfo.lastActualSize;
    const uint32_t lastCRC = m_metaInfo.lastCRCDigest;
    if (lastSize + Fixed32Size <= fileSize) {
        if (checkFileCRCValid(lastSize, lastCRC)) {
            writeActualSize(lastSize, lastCRC, nullptr, false);
            return true;
        }
        QVLogError("check [%s] error: lastActualSize %u, lastActualCRC %u", m_mmapID.c_str(),
                   lastSize, lastCRC);
    } else {
        QVLogError("check [%s] error: lastActualSize %u, file size is %u", m_mmapID.c_str(),
                   lastSize, static_cast<uint32_t>(fileSize));
    }
    return false;
}

bool QVST::checkFileCRCValid(size_t size, uint32_t expected)
{
    if (!m_file->isFileValid())
        return false;
    // The result is kept in the member, not just compared, because later appends continue from it.
    // A failed check overwrites it as well, so the digest has to be set again before anything is
    // appended.
    m_crcDigest = crc32Of(0, dictionary(), size);
    if (m_crcDigest == expected)
        return true;
    QVLogError("check crc [%s] fail, crc32:%u, m_crcDigest:%u", m_mmapID.c_str(), expected,
               m_crcDigest);
    return false;
}

void QVST::partialLoadFromFile()
{
    // Reads just the bytes that another process has appended, and falls back to a complete reload
    // if they don't continue what is already in memory.
    if (!m_file->isFileValid())
        return;
    m_metaInfo.read(m_metaFile->memory());
    const size_t oldSize = m_actualSize;
    const size_t newSize = m_metaInfo.version >= MetaInfo::VersionActualSize ? m_metaInfo.actualSize
                                                                             : oldStyleActualSize();
    m_actualSize = newSize;
    // If another process has grown the file, the new size may exceed this mapping, and a reload is
    // needed to map it again. A log that is empty or no longer than before is not an append, so it
    // is reloaded too.
    if (newSize != 0 && newSize + Fixed32Size <= m_file->size() && newSize > oldSize && m_output) {
        // Going from 500 to 620 bytes hashes just the last 120, starting from the digest of the
        // first 500. A match with the record's CRC shows that the older bytes are still the ones
        // read before.
        m_crcDigest = crc32Of(m_crcDigest, dictionary() + oldSize, newSize - oldSize);
        if (m_crcDigest == m_metaInfo.crcDigest) {
            QVBuffer input(dictionary(), newSize, true);
            if (m_crypter)
                QVCoder::decodeOneMap(*m_dicCrypt, input, *m_crypter, oldSize, true);
            else
                QVCoder::decodeOneMap(*m_dic, input, oldSize, true);
            m_output->setPosition(newSize);
            // The tail may replace or remove earlier items, so the log can no longer be taken as
            // compact.
            m_hasFullWriteback = false;
            return;
        }
        QVLogError("m_crcDigest[%u] != m_metaInfo->m_crcDigest[%u]", m_crcDigest,
                   m_metaInfo.crcDigest);
    }
    clearMemoryCache(false);
    loadFromFile();
}

void QVST::clearMemoryCache(bool keepMemory)
{
    // The thread may hold m_lock already, as when setDataForKey comes here through checkLoadData,
    // so it has to be a lock that one thread can take more than once.
    ScopedLock guard(&m_lock);
    if (m_needLoadFromFile)
        return;
    QVLogInfo("clearMemoryCache [%s]", m_mmapID.c_str());
    m_needLoadFromFile = true;
    m_hasFullWriteback = false;
    if (m_crypter)
        m_dicCrypt->clear();
    else
        m_dic->clear();
    restartCipher();
    // The output writes into the mapping, so it is dropped before the mapping can go. A later load
    // creates a new one.
    m_output.reset();
    if (!keepMemory)
        m_file->unmapAndClose();
    m_actualSize = 0;
    m_metaInfo.crcDigest = 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

bool QVST::setDataForKey(QVBuffer&& data, std::string_view key, bool isDataHolder)
{
    // An item with an empty plain value is how removeDataForKey records a removal, so such a value
    // can't be stored as data. An empty data holder is allowed because it is written with a length
    // of its own and so takes up one byte.
    if ((data.empty() && !isDataHolder) || key.empty())
        return false;
    const uint64_t length = data.length();
    // A holder's value includes its own length prefix, so 0xFFFFFFFF bytes are accepted as plain
    // data but not as a holder. The first test also ensures that the cast in the second loses
    // nothing.
    if (length > MaxLength
        || (isDataHolder && length + varint32Size(static_cast<uint32_t>(length)) > MaxLength)) {
        QVLogError("[%s] reject value too large to encode: %zu", m_mmapID.c_str(), data.length());
        return false;
    }
    ScopedLock guard(&m_lock);
    // Taken before checkLoadData, so that no other process can append between reading the latest
    // log and adding to it.
    ScopedLock exclusive(&m_exclusiveProcessLock);
    checkLoadData();
    const bool singleProcess = !isMultiProcess();
    // Clamped instead of cut off, so that an oversized key is refused by representable. A plain
    // cast would turn a length of 2^32 + 5 into 5 and let it pass.
    const auto keyLength = static_cast<uint32_t>(std::min<size_t>(key.size(), 0xFFFFFFFFu));

    if (m_crypter) {
        // A small encrypted value is kept in memory in exactly the form it has in the log, so the
        // holder's length prefix is added here. From then on it counts as plain data and gets no
        // second prefix. Larger holders go on as they are, since just their place in the file is
        // remembered.
        if (isDataHolder
            && length + varint32Size(static_cast<uint32_t>(length)) <= CryptKVHolder::MemoryLimit) {
            data = QVCoder::encodeDataWithObject(data);
            if (data.empty())
                return false;
            isDataHolder = false;
        }
        const bool present = m_dicCrypt->contains(key);
        // Overriding restarts the log with this one item, so no other key may be live. It doesn't
        // raise the sequence, which other processes need to notice a rewrite, hence the limit to a
        // single process. An empty log takes the append path instead, where making room first lays
        // down the size word and, with a cipher, a fresh IV.
        const bool override =
            singleProcess
            && (present ? m_dicCrypt->size() == 1 : (m_dicCrypt->empty() && m_actualSize != 0));
        const WriteResult result = override
                                       ? doOverrideDataWithKey(data, key, isDataHolder, keyLength)
                                       : doAppendDataWithKey(data, key, isDataHolder, keyLength);
        if (!result.ok)
            return false;
        // The value is moved into the map after the write has succeeded, so a failed write leaves
        // the old entry in place.
        if (!storeCryptHolder(key, std::move(data), result))
            return false;
    } else {
        auto found = m_dic->find(key);
        if (found == m_dic->end()) {
            const bool override = singleProcess && m_dic->empty() && m_actualSize != 0;
            const WriteResult result =
                override ? doOverrideDataWithKey(data, key, isDataHolder, keyLength)
                         : doAppendDataWithKey(data, key, isDataHolder, keyLength);
            if (!result.ok)
                return false;
            m_dic->insert_or_assign(std::string(key), result.holder);
        } else {
            // An equal value counts as stored: true is returned, nothing is written, and a compact
            // log stays marked as compact.
            if (m_enableCompareBeforeSet && !m_enableKeyExpire
                && compareBeforeSet(data, found->second, isDataHolder)) {
                return true;
            }
            const bool override = singleProcess && m_dic->size() == 1;
            WriteResult result;
            // With expiry on, making room can erase this very entry, and a reference to its holder
            // would dangle. The key itself is passed in that case. Otherwise the holder is used,
            // and the key is copied from the log with its length already encoded.
            if (m_enableKeyExpire) {
                result = override ? doOverrideDataWithKey(data, key, isDataHolder, keyLength)
                                  : doAppendDataWithKey(data, key, isDataHolder, keyLength);
            } else {
                result = override ? doOverrideDataWithKey(data, found->second, isDataHolder)
                                  : doAppendDataWithKey(data, found->second, isDataHolder);
            }
            if (!result.ok)
                return false;
            // Looked up again because filtering expired keys during the write may have erased the
            // entry and left the earlier iterator invalid.
            if (auto again = m_dic->find(key); again != m_dic->end())
                again->second = result.holder;
            else
                m_dic->emplace(std::string(key), result.holder);
        }
    }
    // Cleared after the write, as making room may have run doFullWriteBack and set it.
    m_hasFullWriteback = false;
    return true;
}

bool QVST::storeCryptHolder(std::string_view key, QVBuffer&& value, const WriteResult& result)
{
    // The limit has to match the one in writeItem, which saves the cipher status just for values
    // above it. A large value is read back from its offset with that status, while a small one is
    // served from memory.
    CryptKVHolder holder =
        result.holder.valueSize <= CryptKVHolder::MemoryLimit
            ? CryptKVHolder::inMemory(std::move(value))
            : CryptKVHolder::inFile(result.holder.keySize, result.holder.valueSize,
                                    result.holder.offset, result.status,
                                    result.holder.computedKVSize);
    if (auto found = m_dicCrypt->find(key); found != m_dicCrypt->end())
        found->second = std::move(holder);
    else
        m_dicCrypt->emplace(std::string(key), std::move(holder));
    return true;
}

bool QVST::removeDataForKey(std::string_view key)
{
    // Takes neither m_lock nor loads anything itself, so the caller has to have done both. The
    // removal is logged as an item with an empty value, and the entry leaves the map once that
    // item is written; if writing fails, the key stays.
    if (key.empty())
        return false;
    WriteResult result;
    if (m_crypter) {
        if (!m_dicCrypt->contains(key))
            return false;
        m_hasFullWriteback = false;
        result = doAppendDataWithKey(QVBuffer(), key, false, static_cast<uint32_t>(key.size()));
        // Making room may have dropped the key already, as an expired one.
        if (result.ok) {
            if (auto again = m_dicCrypt->find(key); again != m_dicCrypt->end())
                m_dicCrypt->erase(again);
        }
        return result.ok;
    }
    auto found = m_dic->find(key);
    if (found == m_dic->end())
        return false;
    m_hasFullWriteback = false;
    // As in setDataForKey, the holder can't be passed while expiry may erase its entry as room is
    // made.
    result = m_enableKeyExpire
                 ? doAppendDataWithKey(QVBuffer(), key, false, static_cast<uint32_t>(key.size()))
                 : doAppendDataWithKey(QVBuffer(), found->second, false);
    if (result.ok) {
        // The append can erase the entry by filtering expired keys, so the iterator from before it
        // is not reused.
        found = m_dic->find(key);
        if (found != m_dic->end())
            m_dic->erase(found);
    }
    return result.ok;
}

bool QVST::representable(std::string_view keyData, size_t dataLength, bool isDataHolder,
                         uint32_t keyLength, size_t& itemSize)
{
    // keyData may be the bare key or the key with its length already in front, told apart by
    // whether it is longer than keyLength. For a 3-byte key and 200 bytes of plain data, the bare
    // form gives 3 + 1 + 2 + 200 = 206 and the encoded form 4 + 2 + 200 = 206. As a data holder
    // the value grows to 202 and the item to 208. itemSize is set when the basic length tests
    // pass.
    const uint64_t holderLength =
        isDataHolder ? dataLength + varint32Size(static_cast<uint32_t>(dataLength)) : dataLength;
    bool ok = keyLength <= MaxKeyLength && keyData.size() >= keyLength
              && keyData.size() <= MaxLength && dataLength <= MaxLength
              && holderLength <= MaxLength;
    if (ok) {
        const uint64_t valueLength = holderLength;
        const bool encodedKey = keyData.size() > keyLength;
        const uint64_t size = keyData.size() + (encodedKey ? 0 : varint32Size(keyLength))
                              + varint32Size(static_cast<uint32_t>(valueLength)) + valueLength;
        // A loader refuses an item whose bytes before the value do not fit a 16-bit size, and
        // with it the whole log: such an item must never be written.
        const uint64_t header =
            varint32Size(keyLength) + keyLength + varint32Size(static_cast<uint32_t>(valueLength));
        ok = size <= MaxLength && header <= MaxItemHeader;
        itemSize = static_cast<size_t>(size);
    }
    if (!ok) {
        QVLogError("[%s] reject unrepresentable key/value lengths, keyData=%zu, key=%u, value=%zu",
                   m_mmapID.c_str(), keyData.size(), keyLength, dataLength);
    }
    return ok;
}

QVST::WriteResult QVST::doAppendDataWithKey(const QVBuffer& data, std::string_view keyData,
                                            bool isDataHolder, uint32_t keyLength)
{
    size_t itemSize = 0;
    if (!representable(keyData, data.length(), isDataHolder, keyLength, itemSize))
        return {};
    ScopedLock exclusive(&m_exclusiveProcessLock);
    if (!checkSizeLimit(itemSize, keyData, keyLength))
        return {};
    // Making room can resize and remap the file, so its validity is tested again afterwards.
    if (!ensureMemorySize(itemSize) || !m_file->isFileValid())
        return {};
    return writeItem(data, keyData, isDataHolder, keyLength, itemSize, false);
}

QVST::WriteResult QVST::doAppendDataWithKey(const QVBuffer& data, const KVHolder& existing,
                                            bool isDataHolder)
{
    // Suits stores without a cipher, as the key is taken straight from the mapped log, length
    // prefix included. With a cipher those bytes would be encrypted.
    const uint32_t keyLength = existing.keySize;
    const size_t encodedKeySize = keyLength + varint32Size(keyLength);
    // Only the length matters until the room is made; the bytes may move while it is.
    const std::string_view sizing(reinterpret_cast<const char*>(dictionary() + existing.offset),
                                  encodedKeySize);
    size_t itemSize = 0;
    if (!representable(sizing, data.length(), isDataHolder, keyLength, itemSize))
        return {};
    ScopedLock exclusive(&m_exclusiveProcessLock);
    if (!checkSizeLimit(itemSize, sizing.substr(encodedKeySize - keyLength), keyLength))
        return {};
    // Making room may compact the file; `existing` is the map's own entry and moves with it.
    if (!ensureMemorySize(itemSize) || !m_file->isFileValid())
        return {};
    const std::string_view keyData(reinterpret_cast<const char*>(dictionary() + existing.offset),
                                   encodedKeySize);
    return writeItem(data, keyData, isDataHolder, keyLength, itemSize, false);
}

QVST::WriteResult QVST::doOverrideDataWithKey(const QVBuffer& data, std::string_view keyData,
                                              bool isDataHolder, uint32_t keyLength)
{
    size_t itemSize = 0;
    if (!representable(keyData, data.length(), isDataHolder, keyLength, itemSize))
        return {};
    if (!checkSizeLimit(itemSize, keyData.substr(keyData.size() - keyLength), keyLength))
        return {};
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return {};
    }
    // An override does not grow the file. If the item doesn't fit, the append path takes over and
    // makes the room.
    if (!checkSizeForOverride(itemSize))
        return doAppendDataWithKey(data, keyData, isDataHolder, keyLength);
    return writeItem(data, keyData, isDataHolder, keyLength, itemSize, true);
}

QVST::WriteResult QVST::doOverrideDataWithKey(const QVBuffer& data, const KVHolder& existing,
                                              bool isDataHolder)
{
    const uint32_t keyLength = existing.keySize;
    const size_t encodedKeySize = keyLength + varint32Size(keyLength);
    const std::string_view inPlace(reinterpret_cast<const char*>(dictionary() + existing.offset),
                                   encodedKeySize);
    size_t itemSize = 0;
    if (!representable(inPlace, data.length(), isDataHolder, keyLength, itemSize))
        return {};
    if (!checkSizeLimit(itemSize, inPlace.substr(encodedKeySize - keyLength), keyLength))
        return {};
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return {};
    }
    if (!checkSizeForOverride(itemSize))
        return doAppendDataWithKey(data, existing, isDataHolder);
    // The key is rewritten at offset 4, at or before its old place; the copy overlaps.
    if (existing.offset >= Fixed32Size)
        return writeItem(data, inPlace, isDataHolder, keyLength, itemSize, true);
    // An entry starting below Fixed32Size would lose its first bytes to the size word, which is
    // written before the key, so the key is copied out beforehand.
    const std::string copy(inPlace);
    return writeItem(data, copy, isDataHolder, keyLength, itemSize, true);
}

QVST::WriteResult QVST::writeItem(const QVBuffer& data, std::string_view keyData, bool isDataHolder,
                                  uint32_t keyLength, size_t itemSize, bool override)
{
    // Expects that room for itemSize bytes has been made and that itemSize comes from
    // representable, because encryption, checksum and the new size all rely on it being the exact
    // number of bytes written here.
    const size_t valueLength =
        isDataHolder ? data.length() + varint32Size(static_cast<uint32_t>(data.length()))
                     : data.length();
    if (!m_output)
        return {};
    const size_t oldPosition = m_output->position();
    const size_t oldActualSize = m_actualSize;
    WriteResult result;
    try {
        if (override) {
            beginRewrite();
            // At the record's IV even for an old record without one: the write raises the
            // record's version, and a reload then starts the stream there.
            if (m_crypter)
                m_crypter->restartWithIV(m_metaInfo.vector);
            m_output->setPosition(0);
            // The log opens with a 4-byte varint whose value is random, as the real size is kept
            // in the record. It is encrypted like the rest, which also brings the cipher to the
            // offset where the first item starts.
            m_output->writeVarint32(randomSizeHolder(4));
            m_actualSize = Fixed32Size;
            if (m_crypter)
                m_crypter->encrypt(dictionary(), dictionary(), Fixed32Size);
        }
        const size_t start = m_output->position();
        // Taken before the item is encrypted, so that a large value can later be decrypted from
        // its own start without running through the log before it.
        if (m_crypter && valueLength > CryptKVHolder::MemoryLimit)
            result.status = m_crypter->status();
        if (keyData.size() > keyLength)
            m_output->writeRawBytes(keyData.data(), keyData.size());
        else
            m_output->writeString(keyData);
        // A holder has two lengths: for 200 bytes of data the item's value length 202 is written
        // here, and writeData then puts 200 in front of the bytes.
        if (isDataHolder)
            m_output->writeVarint32(static_cast<uint32_t>(valueLength));
        m_output->writeData(data);
        // The item is written as plain bytes and then encrypted where it lies, in log order,
        // because the cipher's state runs on from one item to the next.
        if (m_crypter)
            m_crypter->encrypt(dictionary() + start, dictionary() + start, itemSize);
        result.holder =
            KVHolder(keyLength, static_cast<uint32_t>(valueLength), static_cast<uint32_t>(start));
    } catch (const std::exception& error) {
        QVLogError("%s", error.what());
        // Position and size go back together, so the next append starts again at the old end of
        // the log.
        m_output->setPosition(oldPosition);
        m_actualSize = oldActualSize;
        endRewrite();
        return {};
    } catch (...) {
        QVLogError("append fail");
        m_output->setPosition(oldPosition);
        m_actualSize = oldActualSize;
        endRewrite();
        return {};
    }
    // An override has changed the start of the log, so the digest is computed from scratch: with a
    // 206-byte item, over 4 + 206 = 210 bytes. An append continues the old digest over the new
    // bytes alone.
    if (override) {
        m_actualSize += itemSize;
        m_crcDigest = crc32Of(0, dictionary(), m_actualSize);
    } else {
        m_crcDigest = crc32Of(m_crcDigest, dictionary() + m_actualSize, itemSize);
        m_actualSize += itemSize;
    }
    // This commits the item. Until then an appended item lies beyond the recorded size, where a
    // load does not look.
    writeActualSize(m_actualSize, m_crcDigest, nullptr, false);
    endRewrite();
    result.ok = true;
    return result;
}

bool QVST::checkSizeForOverride(size_t size)
{
    if (!m_file->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    // One word is for the old-style size at the start of the file and the other for the size
    // varint that opens the log.
    return m_file->size() >= size + 2 * Fixed32Size;
}

bool QVST::checkSizeLimit(size_t size, std::string_view key, uint32_t keyLength)
{
    // A limit of 0 turns the check off. The limit covers the whole item, with the key and both
    // lengths, not just the value.
    if (m_itemSizeLimit == 0 || size <= m_itemSizeLimit)
        return true;
    // The key is cut out from the end, which skips a length prefix if there is one, and its length
    // is given because it isn't null-terminated.
    QVLogError("[%s] itemSizeLimit %u: ignore value size %zu of key [%.*s] too large",
               m_mmapID.c_str(), m_itemSizeLimit, size, static_cast<int>(keyLength),
               key.data() + (key.size() - keyLength));
    return false;
}

bool QVST::ensureMemorySize(size_t size)
{
    if (!m_file->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    // With no live items the log is rebuilt even if there is room, which gives an empty log its
    // size word and reclaims one that holds nothing but replaced or removed items.
    if (m_output && size < m_output->spaceLeft() && itemCount() != 0)
        return true;
    // Done before prepareData, so that expired items are neither counted nor carried over.
    if (m_enableKeyExpire)
        filterExpiredKeys();
    PreparedData prepared = prepareData();
    return expandAndWriteBack(size, std::move(prepared), itemCount() != 0);
}

QVST::PreparedData QVST::prepareData()
{
    if (m_crypter)
        return prepareEncode();
    PreparedData prepared;
    size_t total = Fixed32Size;
    // Plain items are already in the file and will just be moved, so their sizes are enough. The
    // buffer stays empty, which tells doFullWriteBack to compact in place.
    for (const auto& [key, holder] : *m_dic)
        total += holder.computedKVSize + holder.valueSize;
    prepared.total = total;
    return prepared;
}

QVST::PreparedData QVST::prepareEncode()
{
    PreparedData prepared;
    size_t sum = 0;
    uint32_t smallestOffset = UINT32_MAX;
    KeyValueList inMemory;
    // Large values are still in the file and just counted, while small ones have to be encoded
    // again from memory.
    for (const auto& [key, holder] : *m_dicCrypt) {
        if (holder.kind() == CryptKVHolder::Offset) {
            sum += holder.itemSize();
            smallestOffset = std::min(smallestOffset, holder.offset());
        } else {
            inMemory.emplace_back(key, holder.plainValue());
        }
    }
    // The new size word has to end at or before the first stored item, since compaction moves
    // items toward the start. With an item at offset 1, a 4-byte word would overwrite its
    // beginning, so a 1-byte word is used. With the first item at offset 300, or none at all, it
    // is 4 bytes.
    prepared.holderSize = smallestOffset <= 5 && smallestOffset > 0 ? smallestOffset : 4;
    if (inMemory.empty()) {
        prepared.total = sum + prepared.holderSize;
        return prepared;
    }
    prepared.buffer = QVCoder::encodeList(inMemory);
    // The encoded list begins with a size of its own, which is left out when the items are written
    // and so isn't counted here.
    prepared.total = sum + prepared.holderSize + QVCoder::containerSize(prepared.buffer).first;
    return prepared;
}

bool QVST::expandAndWriteBack(size_t newSize, PreparedData&& prepared, bool needFullWriteback)
{
    const size_t fileSize = m_file->size();
    const size_t lenNeeded = prepared.total + newSize + Fixed32Size;
    // Counts the incoming item too, which also keeps the division below from dividing by zero.
    const size_t count = itemCount() + 1;
    const size_t average = (lenNeeded + count - 1) / count;
    // Leaves room for at least eight more items of average size. With nine items totalling 3000
    // bytes and 200 to come, lenNeeded is 3204, the average 321 and the reserve 2568. Their sum of
    // 5772 exceeds a 4096-byte file, so it is doubled to 8192.
    const size_t futureUsage = average * std::max<size_t>(8, count / 2);
    if (lenNeeded >= fileSize || (needFullWriteback && lenNeeded + futureUsage >= fileSize)) {
        size_t newFileSize = fileSize;
        do {
            newFileSize *= 2;
        } while (lenNeeded + futureUsage >= newFileSize);
        QVLogInfo("extending [%s] file size from %zu to %zu, incoming size:%zu, future usage:%zu",
                  m_mmapID.c_str(), fileSize, newFileSize, newSize, futureUsage);
        const bool grown = m_file->truncate(newFileSize);
        reanchorOutput();
        if (!grown)
            return false;
        if (!m_file->isFileValid()) {
            QVLogWarning("[%s] file not valid", m_mmapID.c_str());
            return false;
        }
    }
    return doFullWriteBack(std::move(prepared), needFullWriteback);
}

// Resizing maps the file afresh, and the new view may lie elsewhere even when the resize failed.
void QVST::reanchorOutput()
{
    if (!m_output)
        return;
    if (!m_file->isFileValid()) {
        m_output.reset();
        return;
    }
    const size_t position = m_output->position();
    m_output = std::make_unique<CodedOutput>(dictionary(), dictionaryCapacity());
    m_output->setPosition(position);
}

bool QVST::fullWriteback(bool onlyWhileExpire)
{
    // Either the log is already compact or nothing has been loaded that could be written; both
    // count as success.
    if (m_hasFullWriteback || m_needLoadFromFile)
        return true;
    if (!m_file->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return false;
    }
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    // With expiry on, the filter runs whatever onlyWhileExpire says. The early return applies when
    // nothing had expired and the caller wanted a rewrite just for that reason.
    if (m_enableKeyExpire && filterExpiredKeys() == 0 && onlyWhileExpire)
        return true;
    // With nothing left to keep, clearAll also brings the file back to its expected size.
    if (itemCount() == 0) {
        clearAll();
        return true;
    }
    ScopedLock exclusive(&m_exclusiveProcessLock);
    PreparedData prepared = prepareData();
    // Passes on the shortfall as the incoming size: for a total of 4200 in a 4096-byte file that
    // is 4200 - 4096 + 4 = 108 bytes.
    if (m_file->size() < prepared.total + Fixed32Size)
        return expandAndWriteBack(prepared.total - m_file->size() + Fixed32Size,
                                  std::move(prepared), true);
    return doFullWriteBack(std::move(prepared), true);
}

bool QVST::doFullWriteBack(PreparedData&& prepared, bool needSync)
{
    uint8_t newIV[AES_KEY_LEN];
    if (m_crypter) {
        // The IV is drawn before anything is changed, so a failure here leaves the log and the
        // cipher as they were.
        if (!AESCrypt::fillRandomIV(newIV))
            return false;
        // From here on the cipher is set for the new stream. Items still encrypted under the old
        // one are read through clones that start from their saved status.
        m_crypter->restartWithIV(newIV);
    }
    beginRewrite();
    m_output = std::make_unique<CodedOutput>(dictionary(), dictionaryCapacity());
    if (m_crypter) {
        if (!compactEncrypted(prepared, prepared.holderSize))
            return false;
    } else if (!prepared.buffer.empty()) {
        m_output->writeVarint32(randomSizeHolder(4));
        // The list's own size prefix is skipped, because the random size word has just been
        // written in its place.
        const uint32_t width = QVCoder::containerSize(prepared.buffer).second;
        m_output->writeRawBytes(prepared.buffer.data() + width, prepared.buffer.length() - width);
    } else {
        compactInPlace();
    }
    m_actualSize = prepared.total;
    m_crcDigest = crc32Of(0, dictionary(), m_actualSize);
    // The new IV, size and CRC go into one record, since none of them can be used to read the log
    // without the others. Raising the sequence makes other processes reload instead of looking for
    // a tail.
    writeActualSize(m_actualSize, m_crcDigest, m_crypter ? newIV : nullptr, true);
    endRewrite();
    m_hasFullWriteback = true;
    if (needSync)
        syncInBackground();
    return true;
}

void QVST::compactInPlace()
{
    std::vector<KVHolder*> holders;
    holders.reserve(m_dic->size());
    for (auto& [key, holder] : *m_dic)
        holders.push_back(&holder);
    // Working in order of offset lets each block move toward the start without overwriting one
    // that has yet to be moved.
    std::sort(holders.begin(), holders.end(),
              [](auto* a, auto* b) { return a->offset < b->offset; });

    uint8_t* base = dictionary();
    size_t target = Fixed32Size;
    for (size_t i = 0; i < holders.size();) {
        const size_t runStart = holders[i]->offset;
        size_t runEnd = holders[i]->end();
        size_t j = i + 1;
        // Neighbouring items are joined into one move. With items at 4-20, 20-50 and 80-100, the
        // run 4-50 stays where it is, the last item moves to 50, and the log ends at 70.
        while (j < holders.size() && holders[j]->offset == runEnd)
            runEnd = holders[j++]->end();
        // Source and target can overlap when the gap is smaller than the run, hence memmove.
        if (target != runStart)
            std::memmove(base + target, base + runStart, runEnd - runStart);
        // The pointers lead to the map's own entries, so this updates the cached offsets, each
        // keeping its distance from the start of its run.
        for (size_t k = i; k < j; ++k)
            holders[k]->offset = static_cast<uint32_t>(target + (holders[k]->offset - runStart));
        target += runEnd - runStart;
        i = j;
    }
    CodedOutput holder(base, Fixed32Size);
    holder.writeVarint32(randomSizeHolder(4));
    m_output->setPosition(target);
}

bool QVST::compactEncrypted(const PreparedData& prepared, uint32_t holderSize)
{
    std::vector<CryptKVHolder*> holders;
    for (auto& [key, holder] : *m_dicCrypt) {
        if (holder.kind() == CryptKVHolder::Offset)
            holders.push_back(&holder);
    }
    // Decryption writes at or before the place it reads from, so the items have to be taken from
    // the lowest offset up.
    std::sort(holders.begin(), holders.end(),
              [](auto* a, auto* b) { return a->offset() < b->offset(); });

    uint8_t* base = dictionary();
    m_output->setPosition(0);
    m_output->writeVarint32(randomSizeHolder(holderSize));
    // Expects the cipher to have just been restarted with the new IV. Encrypting the size word
    // first makes the stream position equal to the offset of the first item.
    m_crypter->encrypt(base, base, holderSize);

    // Decrypt every stored item into its new place, run by run, each from its own saved status.
    size_t target = holderSize;
    for (size_t i = 0; i < holders.size();) {
        const size_t runStart = holders[i]->offset();
        size_t runEnd = runStart + holders[i]->itemSize();
        size_t j = i + 1;
        while (j < holders.size() && holders[j]->offset() == runEnd)
            runEnd += holders[j++]->itemSize();
        // Items that lie side by side were encrypted one after the other, so the status of the
        // first is enough for the whole run.
        AESCrypt clone = m_crypter->withStatus(holders[i]->status());
        clone.decrypt(base + runStart, base + target, runEnd - runStart);
        target += runEnd - runStart;
        i = j;
    }
    // Then encrypt them again as one stream under the new IV.
    size_t position = holderSize;
    for (CryptKVHolder* holder : holders) {
        // The status is saved before the item is encrypted, because it has to describe the cipher
        // at the item's first byte. After the next call it would belong to the item behind it.
        holder->moveTo(static_cast<uint32_t>(position), m_crypter->status());
        m_crypter->encrypt(base + position, base + position, holder->itemSize());
        position += holder->itemSize();
    }
    // The small values follow the large ones in the same stream. They need no offset or status, as
    // their holders keep the values in memory.
    if (!prepared.buffer.empty()) {
        const uint32_t width = QVCoder::containerSize(prepared.buffer).second;
        const size_t length = prepared.buffer.length() - width;
        m_output->setPosition(position);
        m_output->writeRawBytes(prepared.buffer.data() + width, length);
        m_crypter->encrypt(base + position, base + position, length);
        position += length;
    }
    m_output->setPosition(position);
    return true;
}

bool QVST::writeActualSize(size_t size, uint32_t crcDigest, const uint8_t* iv,
                           bool increaseSequence)
{
    if (isReadOnly())
        return false;
    // While the record is too old to be used for the size, loaders take it from the data file's
    // first word, so that word is kept up to date as well.
    if (!increaseSequence && m_metaInfo.version < MetaInfo::VersionActualSize) {
        m_actualSize = size;
        setOldStyleActualSize(static_cast<uint32_t>(size));
    }
    if (!m_metaFile->isFileValid())
        return false;
    m_actualSize = size;
    m_metaInfo.actualSize = static_cast<uint32_t>(size);
    m_crcDigest = m_metaInfo.crcDigest = crcDigest;
    bool needsFullRecord = false;
    if (m_metaInfo.version == 0) {
        m_metaInfo.version = MetaInfo::VersionSequence;
        needsFullRecord = true;
    }
    if (iv) {
        std::memcpy(m_metaInfo.vector, iv, AES_KEY_LEN);
        m_metaInfo.version = std::max<uint32_t>(m_metaInfo.version, MetaInfo::VersionRandomIV);
        needsFullRecord = true;
    }
    if (increaseSequence) {
        ++m_metaInfo.sequence;
        // Remembers this size and CRC as the point checkLastConfirmedInfo can return to. Appends
        // leave the pair alone.
        m_metaInfo.lastActualSize = static_cast<uint32_t>(size);
        m_metaInfo.lastCRCDigest = crcDigest;
        m_metaInfo.version = std::max<uint32_t>(m_metaInfo.version, MetaInfo::VersionActualSize);
        QVLogInfo("[%s] increase sequence to %u, crc %u, actualSize %u", m_mmapID.c_str(),
                  m_metaInfo.sequence, crcDigest, static_cast<uint32_t>(size));
        needsFullRecord = true;
    }
    // The usual path for an append: version, sequence and IV are unchanged, so just the CRC and
    // the size are written.
    if (m_metaInfo.version >= MetaInfo::VersionFlag && !needsFullRecord) {
        m_metaInfo.writeCRCAndActualSizeOnly(m_metaFile->memory());
        return true;
    }
    // An older record is raised on its first write, and its flags are zeroed because they have no
    // meaning below this version.
    if (m_metaInfo.version < MetaInfo::VersionFlag) {
        m_metaInfo.version = MetaInfo::VersionFlag;
        m_metaInfo.flags = 0;
    }
    writeMetaRecord();
    return true;
}

void QVST::clearAll()
{
    QVLogInfo("cleaning all key-values from [%s]", m_mmapID.c_str());
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return;
    }
    ScopedLock guard(&m_lock);
    ScopedLock exclusive(&m_exclusiveProcessLock);
    checkLoadData();
    if (!m_file->isFileValid()) {
        QVLogWarning("[%s] file not valid", m_mmapID.c_str());
        return;
    }
    if (m_file->size() == m_expectedSize && m_actualSize == 0) {
        QVLogInfo("nothing to clear for [%s]", m_mmapID.c_str());
        return;
    }
    uint8_t newIV[AES_KEY_LEN];
    // Drawn before the file is cut, so that a failure leaves the stored items untouched.
    if (m_crypter && !AESCrypt::fillRandomIV(newIV))
        return;
    m_file->truncate(m_expectedSize);
    if (m_crypter)
        m_crypter->restartWithIV(newIV);
    // The raised sequence tells other processes that their cached items are gone.
    writeActualSize(0, 0, m_crypter ? newIV : nullptr, true);
    m_metaFile->msync();
    clearMemoryCache(false);
    loadFromFile();
}

bool QVST::rewriteFromList(KeyValueList&& list)
{
    QVBuffer encoded = QVCoder::encodeList(list);
    const uint32_t itemsLength = QVCoder::containerSize(encoded).first;
    const size_t total = itemsLength + Fixed32Size;
    list.clear();
    // The list replaces the whole content. Entries left in the map would be compacted into the new
    // log along with it when a cipher is in use.
    if (m_crypter)
        m_dicCrypt->clear();
    else
        m_dic->clear();
    PreparedData prepared;
    prepared.buffer = std::move(encoded);
    prepared.total = total;
    bool ok;
    if (m_file->size() < itemsLength + 2 * Fixed32Size)
        ok = expandAndWriteBack(total - m_file->size() + Fixed32Size, std::move(prepared), true);
    else
        ok = doFullWriteBack(std::move(prepared), true);
    // The maps are empty and hold no offsets for the new items, so the next checkLoadData has to
    // read the log back, whether or not the rewrite succeeded.
    clearMemoryCache(false);
    return ok;
}

bool QVST::compareBeforeSet(const QVBuffer& data, const KVHolder& existing, bool isDataHolder)
{
    try {
        const QVBuffer stored = plainValue(existing);
        // A stored holder carries its own length in front of the data. That length has to cover
        // exactly the remaining bytes before the two contents are compared.
        if (isDataHolder) {
            CodedInput input(stored.data(), stored.length());
            const int32_t length = input.readVarint32();
            if (length < 0)
                throw std::length_error("InvalidProtocolBuffer negativeSize");
            if (static_cast<size_t>(length) != stored.length() - input.position())
                throw std::out_of_range("InvalidProtocolBuffer truncatedMessage");
            return static_cast<size_t>(length) == data.length()
                   && std::memcmp(stored.data() + input.position(), data.data(), data.length())
                          == 0;
        }
        return stored.length() == data.length()
               && std::memcmp(stored.data(), data.data(), data.length()) == 0;
    } catch (const std::exception& error) {
        writeCoreLog(LevelWarning, __FILE_NAME__, __LINE__, "setDataForKey",
                     "compareBeforeSet exception: %s", error.what());
    } catch (...) {
        writeCoreLog(LevelWarning, __FILE_NAME__, __LINE__, "setDataForKey",
                     "compareBeforeSet fail");
    }
    // If the stored value can't be read, it counts as different, so the caller goes on to write
    // the new one.
    return false;
}

}
