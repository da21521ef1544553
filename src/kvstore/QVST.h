#pragma once

#include "kvstore/AESCrypt.h"
#include "kvstore/CoreLog.h"
#include "kvstore/InterProcessLock.h"
#include "kvstore/KVHolder.h"
#include "kvstore/MemoryFile.h"
#include "kvstore/MetaInfo.h"
#include "kvstore/QVBuffer.h"
#include "kvstore/QVCoder.h"
#include "kvstore/ThreadLock.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvst {

enum QVSTMode : uint32_t {
    QVST_SINGLE_PROCESS = 0x1,
    QVST_MULTI_PROCESS = 0x2,
    QVST_READ_ONLY = 0x20,
};

struct QVSTOpenOptions {
    uint32_t mode = QVST_SINGLE_PROCESS;
    /// With a key: a 32-byte key when set, else 16 bytes.
    bool useAes256 = false;
    /// A non-empty key makes the store encrypted.
    const std::string* cryptKey = nullptr;
    /// None for the default name space.
    const std::filesystem::path* rootPath = nullptr;
    uint64_t expectedCapacity = 0;
    std::optional<bool> keyExpiry;
    uint32_t expiredInSeconds = 0;
    bool enableCompareBeforeSet = false;
    /// Replaces the handler's answers about damaged files.
    std::optional<int> recoverStrategic;
    /// 0 for no limit; larger items are refused.
    uint32_t itemSizeLimit = 0;
};

class QVST;

/// Sets the library up; the first call fixes the default root, every call the threshold and the
/// handler.
void initializeQvst(const std::filesystem::path& rootDir, int logLevel, QVSTHandler* handler);

/// A root directory under which stores are opened by id.
class NameSpace {
public:
    explicit NameSpace(std::filesystem::path root)
        : m_root(std::move(root))
    {
    }
    const std::filesystem::path& rootDir() const { return m_root; }
    /// The instance for `mmapID`, made on first use and kept until the process ends; null when
    /// none can be given. Options of later calls for the same id are ignored.
    QVST* getQVSTWithID(const std::string& mmapID, const QVSTOpenOptions& options = {});

private:
    std::filesystem::path m_root;
};

/// The name space of the first `initializeQvst`'s root; empty before that.
NameSpace defaultNameSpace();

/// One store: typed values under byte-string keys in a mapped data file with its ".crc" meta
/// file. Every operation is safe from any thread; in multi-process mode processes that open the
/// same files see each other's changes.
class QVST {
public:
    QVST(const std::string& mmapID, const std::filesystem::path& root,
         const QVSTOpenOptions& options);
    ~QVST();
    QVST(const QVST&) = delete;
    QVST& operator=(const QVST&) = delete;

    static QVST* getQVSTWithID(const std::string& mmapID, const QVSTOpenOptions& options = {});

    const std::string& mmapID() const { return m_mmapID; }
    const std::filesystem::path& path() const { return m_path; }
    const std::filesystem::path& crcPath() const { return m_crcPath; }
    bool isReadOnly() const { return m_mode & QVST_READ_ONLY; }
    bool isMultiProcess() const { return m_mode & QVST_MULTI_PROCESS; }
    bool isEncrypted() const { return m_crypter != nullptr; }

    bool setBoolForKey(bool value, std::string_view key, uint32_t expireDuration = 0);
    bool setInt32ForKey(int32_t value, std::string_view key, uint32_t expireDuration = 0);
    bool setInt64ForKey(int64_t value, std::string_view key, uint32_t expireDuration = 0);
    bool setDoubleForKey(double value, std::string_view key, uint32_t expireDuration = 0);
    /// Strings (their UTF-8 bytes) and raw bytes.
    bool setDataForKey(QVBuffer&& value, std::string_view key, uint32_t expireDuration = 0);
    bool setStringForKey(std::string_view value, std::string_view key, uint32_t expireDuration = 0);

    bool getBool(std::string_view key, bool defaultValue = false);
    int32_t getInt32(std::string_view key, int32_t defaultValue = 0);
    /// 0 when there is no value.
    int64_t getInt64(std::string_view key);
    double getDouble(std::string_view key, double defaultValue = 0);
    bool getString(std::string_view key, std::string& result);
    bool getBytes(std::string_view key, QVBuffer& result);

    bool containsKey(std::string_view key);
    /// Loads when needed and answers the number of items.
    size_t count();
    bool removeValueForKey(std::string_view key);
    std::vector<std::string> allKeys();
    /// Flushes both files to disk.
    void sync();
    void clearAll();
    /// Drops what is in memory; the next operation loads the files again.
    void clearMemoryCache(bool keepMemory = false);

    bool enableAutoKeyExpire(uint32_t expiredInSeconds);
    bool disableAutoKeyExpire();

    /// The bytes of the dictionary area in use, and the data file's size.
    size_t actualSize();
    size_t totalSize();

private:
    struct WriteResult {
        bool ok = false;
        KVHolder holder;
        CipherStatus status;
    };
    struct PreparedData {
        QVBuffer buffer;
        size_t total = 0;
        uint32_t holderSize = 4;
    };

    uint8_t* dictionary() const { return m_file->memory() + Fixed32Size; }
    size_t dictionaryCapacity() const { return m_file->size() - Fixed32Size; }
    static constexpr size_t Fixed32Size = 4;

    // Loading (QVST_IO.cpp)
    void checkLoadData();
    void loadFromFile();
    void loadMetaInfoAndCheck();
    void checkFileHasDiskError();
    void checkDataValid(bool& loadFromFile, bool& needFullWriteback);
    bool checkLastConfirmedInfo();
    bool checkFileCRCValid(size_t size, uint32_t expected);
    void partialLoadFromFile();
    void writeMetaRecord();
    uint32_t oldStyleActualSize() const;
    void setOldStyleActualSize(uint32_t size);
    void restartCipher();

    // Writing (QVST_IO.cpp)
    bool setDataForKey(QVBuffer&& data, std::string_view key, bool isDataHolder);
    bool removeDataForKey(std::string_view key);
    WriteResult doAppendDataWithKey(const QVBuffer& data, std::string_view keyData,
                                    bool isDataHolder, uint32_t keyLength);
    WriteResult doAppendDataWithKey(const QVBuffer& data, const KVHolder& existing,
                                    bool isDataHolder);
    WriteResult doOverrideDataWithKey(const QVBuffer& data, std::string_view keyData,
                                      bool isDataHolder, uint32_t keyLength);
    WriteResult doOverrideDataWithKey(const QVBuffer& data, const KVHolder& existing,
                                      bool isDataHolder);
    WriteResult writeItem(const QVBuffer& data, std::string_view keyData, bool isDataHolder,
                          uint32_t keyLength, size_t itemSize, bool override);
    bool representable(std::string_view keyData, size_t dataLength, bool isDataHolder,
                       uint32_t keyLength, size_t& itemSize);
    bool checkSizeForOverride(size_t size);
    bool checkSizeLimit(size_t size, std::string_view keyData, uint32_t keyLength);
    bool ensureMemorySize(size_t size);
    PreparedData prepareData();
    PreparedData prepareEncode();
    bool expandAndWriteBack(size_t newSize, PreparedData&& prepared, bool needFullWriteback);
    void reanchorOutput();
    bool fullWriteback(bool onlyWhileExpire = false);
    bool doFullWriteBack(PreparedData&& prepared, bool needSync);
    void compactInPlace();
    bool compactEncrypted(const PreparedData& prepared, uint32_t holderSize);
    bool writeActualSize(size_t size, uint32_t crcDigest, const uint8_t* iv, bool increaseSequence);
    bool rewriteFromList(KeyValueList&& list);
    bool storeCryptHolder(std::string_view key, QVBuffer&& value, const WriteResult& result);
    bool compareBeforeSet(const QVBuffer& data, const KVHolder& existing, bool isDataHolder);

    // Values
    QVBuffer valueForKey(std::string_view key);
    QVBuffer plainValue(const KVHolder& holder) const;
    QVBuffer cryptValue(const CryptKVHolder& holder) const;
    template <typename Decode, typename Result>
    Result typedRead(std::string_view key, const char* operation, Result defaultValue,
                     Decode&& decode);
    bool typedWrite(std::string_view key, QVBuffer&& value);
    QVBuffer withExpiry(QVBuffer&& value, uint32_t expireDuration);

    // Key expiry (QVST_Expire.cpp)
    void configAutoExipreIfNeeded(const QVSTOpenOptions& options);
    QVBuffer getDataWithoutMTimeForKey(std::string_view key);
    size_t filterExpiredKeys();
    bool isFileNew() const;

    size_t itemCount() const;

    // Rewrites in place keep an undo copy of the committed state until they are committed, so
    // that a process killed half way leaves something to go back to (QVST_Undo.cpp).
    /// What `sync` does, handed to the background flusher: a compaction does not wait for the
    /// disk, and a kill loses no more than it would after `sync`.
    void syncInBackground();

    void beginRewrite();
    void endRewrite();
    void recoverInterruptedRewrite();
    bool m_undoWritten = false;

    std::string m_mmapKey;
    std::string m_mmapID;
    uint32_t m_mode;
    std::filesystem::path m_path;
    std::filesystem::path m_crcPath;
    std::filesystem::path m_undoPath;
    std::unique_ptr<PlainMap> m_dic;
    std::unique_ptr<CryptMap> m_dicCrypt;
    size_t m_expectedSize = 0;
    std::unique_ptr<MemoryFile> m_file;
    size_t m_actualSize = 0;
    std::unique_ptr<CodedOutput> m_output;
    bool m_needLoadFromFile = true;
    bool m_hasFullWriteback = false;
    uint32_t m_crcDigest = 0;
    std::unique_ptr<MemoryFile> m_metaFile;
    MetaInfo m_metaInfo;
    std::unique_ptr<AESCrypt> m_crypter;
    ThreadLock m_lock;
    InterProcessLock m_fileLock;
    TypedProcessLock m_sharedProcessLock;
    TypedProcessLock m_exclusiveProcessLock;
    bool m_enableKeyExpire = false;
    uint32_t m_expiredInSeconds = 0;
    bool m_enableCompareBeforeSet = false;
    std::optional<int> m_recoverStrategic;
    uint32_t m_itemSizeLimit = 0;
    bool m_diskErrorChecked = false;
    bool m_pendingRepair = false;

    friend class NameSpace;
};

}
