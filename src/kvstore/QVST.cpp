/*
 * Keeps one store instance per root and id for the whole process, and gives typed reads and writes
 * over it. Opening goes through the registry, which builds an instance on first use and returns
 * the same pointer afterwards. Writes turn a value into bytes, append an expiry time when the
 * store uses one, and pass the result to the common writer. Reads look up the bytes under the
 * locks and decode them there, because the bytes may point into the mapped file. Where both locks
 * are taken, the thread lock comes before the process lock.
 */
#include "kvstore/QVST.h"

#include "kvstore/BackgroundFlusher.h"
#include "kvstore/CodedStream.h"
#include "kvstore/QVCoder.h"

#include <openssl/evp.h>

#include <cstring>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <unordered_map>

namespace qvst {

namespace fs = std::filesystem;

namespace {

constexpr const char* Version = "v2.4.2";
constexpr const char* SpecialCharacterDirectoryName = "specialCharacter";

struct Library {
    // Keyed by the hash of root and id, guarded by `instanceLock`.
    std::unordered_map<std::string, QVST*>* instances = nullptr;
    // Null until initialisation has run; the functions below test it to learn whether the library
    // is ready.
    ThreadLock* instanceLock = nullptr;
    fs::path defaultRoot;
    fs::path defaultCanonicalRoot;
    bool hasDefaultRoot = false;
    std::unordered_map<std::string, fs::path>* rootCache = nullptr;
    ThreadLock* rootCacheLock = nullptr;
};

// Lives until the process ends, like the instances it holds: nothing here is ever freed.
Library& library()
{
    static Library* instance = new Library;
    return *instance;
}

ThreadLock::OnceFlag onceInitialize{0};
ThreadLock::OnceFlag onceSpecialDirectory{0};
ThreadLock::OnceFlag onceRootCacheLock{0};

void initialize()
{
    Library& lib = library();
    lib.instances = new std::unordered_map<std::string, QVST*>;
    lib.instances->max_load_factor(1.0);
    lib.instances->rehash(8);
    lib.instanceLock = new ThreadLock;
    QVLogInfo("version %s, page size %d, arch %s", Version, static_cast<int>(pageSize()), "x86_64");
}

// Gives one spelling to a root, so that a trailing slash does not lead to a second instance for
// the same files. The cache is keyed by the text as given, and the returned reference stays valid
// because map entries do not move on a rehash and none is erased.
const fs::path& canonicalRoot(const fs::path& root)
{
    Library& lib = library();
    // A store with its own root may be opened before the library was initialised, so that is done
    // here on demand.
    if (!lib.instanceLock)
        ThreadLock::ThreadOnce(&onceInitialize, initialize);
    ThreadLock::ThreadOnce(&onceRootCacheLock, [&lib] {
        lib.rootCacheLock = new ThreadLock;
        lib.rootCache = new std::unordered_map<std::string, fs::path>;
        lib.rootCache->max_load_factor(1.0);
        lib.rootCache->rehash(8);
    });
    ScopedLock guard(lib.rootCacheLock);
    auto found = lib.rootCache->find(root.string());
    if (found != lib.rootCache->end())
        return found->second;
    std::string canonical = absolutePath(root).string();
    // The length test keeps the root directory "/" from becoming empty.
    if (canonical.size() > 1 && canonical.back() == '/')
        canonical.pop_back();
    return lib.rootCache->emplace(root.string(), fs::path(canonical)).first->second;
}

std::string md5Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string text;
    // Two hex digits and the terminator; a 16-byte digest thus yields 32 characters.
    char pair[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, "%2.2x", digest[i]);
        text += pair;
    }
    return text;
}

bool hasSpecialCharacter(std::string_view id)
{
    return id.find_first_of("\\/:*?\"<>|") != std::string_view::npos;
}

// An id that could not serve as a file name is replaced by its hash in a subfolder, so "a/b"
// becomes "specialCharacter/" and 32 hex digits. Other ids name their file directly.
std::string encodeFilePath(const std::string& mmapID)
{
    if (!hasSpecialCharacter(mmapID))
        return mmapID;
    return std::string(SpecialCharacterDirectoryName) + "/" + md5Hex(mmapID);
}

// The root is part of the key, so the same id under two roots gives two instances.
std::string mmapedKVKey(const std::string& mmapID, const fs::path& root)
{
    return md5Hex(root.string() + "/" + mmapID);
}

uint32_t expiryTime(uint32_t duration)
{
    if (duration == 0)
        return 0;
    // Added in 64 bits and capped: 1,700,000,000 plus 4,000,000,000 passes 2^32, so the highest
    // 32-bit value is stored instead of a wrapped time in the past. A duration of zero yields 0,
    // not a time.
    const uint64_t sum =
        static_cast<uint64_t>(static_cast<uint32_t>(std::time(nullptr))) + duration;
    return sum >= (uint64_t(1) << 32) ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

}

void initializeQvst(const fs::path& rootDir, int logLevel, QVSTHandler* handlerObject)
{
    // Threshold and handler are set first, so that the log line written during initialisation
    // already follows them.
    setLogThreshold(logLevel);
    setHandler(handlerObject);
    ThreadLock::ThreadOnce(&onceInitialize, initialize);
    Library& lib = library();
    {
        ScopedLock guard(lib.instanceLock);
        // The first call fixes the default root. Later calls change the log threshold and handler
        // but leave the root as it is.
        if (!lib.hasDefaultRoot) {
            lib.defaultRoot = rootDir;
            // Takes the root cache lock while the instance lock is held; code that needs both must
            // keep this order.
            lib.defaultCanonicalRoot = canonicalRoot(rootDir);
            lib.hasDefaultRoot = true;
            mkPath(lib.defaultCanonicalRoot);
        }
    }
    QVLogInfo("root dir: %s", lib.defaultCanonicalRoot.c_str());
}

NameSpace defaultNameSpace()
{
    Library& lib = library();
    // Before initialisation the answer is a namespace with an empty root, for which opening a
    // store returns null.
    if (!lib.instanceLock)
        return NameSpace({});
    ScopedLock guard(lib.instanceLock);
    return NameSpace(lib.hasDefaultRoot ? lib.defaultCanonicalRoot : fs::path());
}

QVST* QVST::getQVSTWithID(const std::string& mmapID, const QVSTOpenOptions& options)
{
    if (options.rootPath)
        return NameSpace(canonicalRoot(*options.rootPath)).getQVSTWithID(mmapID, options);
    return defaultNameSpace().getQVSTWithID(mmapID, options);
}

QVST* NameSpace::getQVSTWithID(const std::string& mmapID, const QVSTOpenOptions& options)
{
    Library& lib = library();
    if (mmapID.empty() || !lib.instanceLock)
        return nullptr;
    if (m_root.empty()) {
        QVLogWarning("QVST has not been initialized, there's no default NameSpace.");
        return nullptr;
    }
    // Held until the new instance is registered, so two threads asking for the same id cannot
    // build it twice.
    ScopedLock guard(lib.instanceLock);
    const std::string key = mmapedKVKey(mmapID, m_root);
    auto found = lib.instances->find(key);
    if (found != lib.instances->end())
        return found->second;

    // A named root gets the folder at every writable open, whatever the id; the default root
    // once, for the first id that needs it.
    const fs::path special = m_root / SpecialCharacterDirectoryName;
    if (options.rootPath) {
        if (!(options.mode & QVST_READ_ONLY))
            mkPath(special);
    } else if (hasSpecialCharacter(mmapID)) {
        ThreadLock::ThreadOnce(&onceSpecialDirectory, [&special] { mkPath(special); });
    }
    QVLogInfo("prepare to load %s (id %s) from rootPath %s", mmapID.c_str(), key.c_str(),
              m_root.c_str());
    auto* instance = new QVST(mmapID, m_root, options);
    instance->m_mmapKey = key;
    (*lib.instances)[key] = instance;
    return instance;
}

QVST::QVST(const std::string& mmapID, const fs::path& root, const QVSTOpenOptions& options)
    : m_mmapID(mmapID)
    , m_mode(options.mode)
    , m_path(root / encodeFilePath(mmapID))
    , m_crcPath(m_path.string() + ".crc")
    , m_undoPath(m_path.string() + ".undo")
    , m_sharedProcessLock(&m_fileLock, SharedLockType, false)
    , m_exclusiveProcessLock(&m_fileLock, ExclusiveLockType, false)
{
    const size_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages 5000 becomes 8192. Zero stays 0, and the
    // maximum below turns it into one page.
    const size_t capacity = (options.expectedCapacity + page - 1) / page * page;
    m_expectedSize = std::max(page, capacity);

    m_file = std::make_unique<MemoryFile>(m_path, m_expectedSize, isReadOnly(), true);
    // With several processes the meta file's descriptor stays open, because the file lock stands
    // on it.
    m_metaFile = std::make_unique<MemoryFile>(m_crcPath, 0, isReadOnly(), !isMultiProcess());
    if (isMultiProcess()) {
        if (m_metaFile->fd() < 0)
            m_metaFile->open();
        m_fileLock.setFd(m_metaFile->fd());
    }

    // Just one of the two dictionaries is created, and `m_crypter` tells which; the rest of the
    // class tests it before touching either.
    if (options.cryptKey && !options.cryptKey->empty()) {
        m_dicCrypt = std::make_unique<CryptMap>();
        m_crypter = std::make_unique<AESCrypt>(options.cryptKey->data(), options.cryptKey->size(),
                                               options.useAes256);
    } else {
        m_dic = std::make_unique<PlainMap>();
    }

    // Within a single process both file locks are switched off, and the thread lock alone protects
    // the store.
    m_sharedProcessLock.setEnable(isMultiProcess());
    m_exclusiveProcessLock.setEnable(isMultiProcess());
    m_recoverStrategic = options.recoverStrategic;
    m_itemSizeLimit = options.itemSizeLimit;

    // Expiry is set up before the comparison option, which takes effect only for a store with
    // neither expiry nor encryption.
    if (options.keyExpiry)
        configAutoExipreIfNeeded(options);
    if (options.enableCompareBeforeSet) {
        QVLogInfo("enableCompareBeforeSet for [%s]", m_mmapID.c_str());
        ScopedLock guard(&m_lock);
        ScopedLock exclusive(&m_exclusiveProcessLock);
        if (!m_enableKeyExpire && !m_crypter)
            m_enableCompareBeforeSet = true;
    }
}

QVST::~QVST() = default;

// Counts dictionary entries without looking at their expiry times. The caller holds the lock and
// has loaded the data.
size_t QVST::itemCount() const
{
    return m_crypter ? m_dicCrypt->size() : m_dic->size();
}

size_t QVST::count()
{
    ScopedLock guard(&m_lock);
    // Runs under the lock before the dictionary or sizes are used, here and in the other
    // accessors.
    checkLoadData();
    return itemCount();
}

size_t QVST::actualSize()
{
    ScopedLock guard(&m_lock);
    checkLoadData();
    return m_actualSize;
}

size_t QVST::totalSize()
{
    ScopedLock guard(&m_lock);
    checkLoadData();
    return m_file->size();
}

// Appends the expiry time as four little-endian bytes after the value, so a bool takes 5 bytes.
// Without expiry the value passes through unchanged and the duration is ignored.
QVBuffer QVST::withExpiry(QVBuffer&& value, uint32_t expireDuration)
{
    if (!m_enableKeyExpire)
        return std::move(value);
    QVBuffer stamped(value.length() + Fixed32Size);
    std::memcpy(stamped.data(), value.data(), value.length());
    MetaInfo::put32(stamped.data(), value.length(), expiryTime(expireDuration));
    return stamped;
}

bool QVST::typedWrite(std::string_view key, QVBuffer&& value)
{
    // The type of the last argument picks the overload: a bool reaches the common writer, a
    // uint32_t the variant with a duration. False marks bytes that are already encoded, true a raw
    // value still lacking its length prefix.
    return setDataForKey(std::move(value), key, false);
}

bool QVST::setBoolForKey(bool value, std::string_view key, uint32_t expireDuration)
{
    if (key.empty())
        return false;
    QVBuffer data(1);
    data.data()[0] = value ? 1 : 0;
    return typedWrite(key, withExpiry(std::move(data), expireDuration));
}

bool QVST::setInt32ForKey(int32_t value, std::string_view key, uint32_t expireDuration)
{
    if (key.empty())
        return false;
    // Size and writer must agree on the encoding, because the buffer has no spare bytes.
    QVBuffer data(int32Size(value));
    CodedOutput out(data.data(), data.length());
    out.writeInt32(value);
    return typedWrite(key, withExpiry(std::move(data), expireDuration));
}

bool QVST::setInt64ForKey(int64_t value, std::string_view key, uint32_t expireDuration)
{
    if (key.empty())
        return false;
    // The cast keeps the bit pattern, so a negative number takes the full 10 bytes, while 300
    // takes 2.
    QVBuffer data(varint64Size(static_cast<uint64_t>(value)));
    CodedOutput out(data.data(), data.length());
    out.writeVarint64(static_cast<uint64_t>(value));
    return typedWrite(key, withExpiry(std::move(data), expireDuration));
}

bool QVST::setDoubleForKey(double value, std::string_view key, uint32_t expireDuration)
{
    if (key.empty())
        return false;
    QVBuffer data(8);
    CodedOutput out(data.data(), data.length());
    out.writeDouble(value);
    return typedWrite(key, withExpiry(std::move(data), expireDuration));
}

bool QVST::setStringForKey(std::string_view value, std::string_view key, uint32_t expireDuration)
{
    // No copy is made here, so the caller's bytes must stay valid during the call.
    return setDataForKey(QVBuffer::borrow(value), key, expireDuration);
}

bool QVST::setDataForKey(QVBuffer&& value, std::string_view key, uint32_t expireDuration)
{
    if (key.empty())
        return false;
    if (!m_enableKeyExpire)
        return setDataForKey(std::move(value), key, true);
    // Checked before the cast to 32 bits below, which would otherwise cut the length short.
    if (value.length() >= (uint64_t(1) << 32)) {
        QVLogError("[%s] reject value too large to encode: %zu", m_mmapID.c_str(), value.length());
        return false;
    }
    const size_t prefix = varint32Size(static_cast<uint32_t>(value.length()));
    // Prefix, value and time must together stay below 2^32. A 300-byte value needs 2 + 300 + 4 =
    // 306 bytes.
    const uint64_t total = uint64_t(prefix) + value.length() + Fixed32Size;
    if (total >= (uint64_t(1) << 32)) {
        QVLogError("[%s] reject expiring value too large to encode: %zu", m_mmapID.c_str(),
                   value.length());
        return false;
    }
    QVBuffer stamped(static_cast<size_t>(total));
    CodedOutput out(stamped.data(), stamped.length());
    // The prefix counts the value alone, so a length-delimited read stops before the time that
    // follows.
    out.writeData(value);
    out.writeFixed32(expiryTime(expireDuration));
    return setDataForKey(std::move(stamped), key, false);
}

// Returns a view into the mapping, not a copy: offset 100 with a 5-byte header points at 105. It
// must not outlive the lock or the current mapping.
QVBuffer QVST::plainValue(const KVHolder& holder) const
{
    return QVBuffer(dictionary() + holder.offset + holder.computedKVSize, holder.valueSize, true);
}

QVBuffer QVST::cryptValue(const CryptKVHolder& holder) const
{
    return holder.readValue(dictionary(), *m_crypter);
}

// Finds the stored bytes of a key and gives an empty buffer when there are none. The caller must
// hold the locks, since a plain store's result borrows mapped memory.
QVBuffer QVST::valueForKey(std::string_view key)
{
    if (m_enableKeyExpire)
        return getDataWithoutMTimeForKey(key);
    checkLoadData();
    if (m_crypter) {
        auto found = m_dicCrypt->find(key);
        return found == m_dicCrypt->end() ? QVBuffer() : cryptValue(found->second);
    }
    auto found = m_dic->find(key);
    return found == m_dic->end() ? QVBuffer() : plainValue(found->second);
}

// Common path of the typed getters: locks, looks up, then runs `decode` while the locks are still
// held. An empty key, a missing value or a failed decode all end in the default, and an exception
// is logged under `operation` instead of reaching the caller.
template <typename Decode, typename Result>
Result QVST::typedRead(std::string_view key, const char* operation, Result defaultValue,
                       Decode&& decode)
{
    if (key.empty())
        return defaultValue;
    ScopedLock guard(&m_lock);
    ScopedLock shared(&m_sharedProcessLock);
    try {
        QVBuffer value = valueForKey(key);
        // Strings and byte values carry a length prefix, so a stored empty one is still at least a
        // byte long and is not mistaken for a missing key.
        if (value.empty())
            return defaultValue;
        CodedInput input(value.data(), value.length());
        return decode(input);
    } catch (const std::exception& error) {
        writeCoreLog(LevelError, __FILE_NAME__, __LINE__, operation, "%s", error.what());
    } catch (...) {
        writeCoreLog(LevelError, __FILE_NAME__, __LINE__, operation, "decode fail");
    }
    return defaultValue;
}

bool QVST::getBool(std::string_view key, bool defaultValue)
{
    // Any nonzero number reads as true.
    return typedRead(key, "getBool", defaultValue,
                     [](CodedInput& in) { return in.readVarint32() != 0; });
}

int32_t QVST::getInt32(std::string_view key, int32_t defaultValue)
{
    return typedRead(key, "getInt32", defaultValue,
                     [](CodedInput& in) { return in.readVarint32(); });
}

int64_t QVST::getInt64(std::string_view key)
{
    // With no default to pass, a missing key looks the same as a stored 0; `containsKey` tells
    // them apart.
    return typedRead(key, "getInt64", int64_t(0), [](CodedInput& in) { return in.readVarint64(); });
}

double QVST::getDouble(std::string_view key, double defaultValue)
{
    return typedRead(key, "getDouble", defaultValue,
                     [](CodedInput& in) { return in.readDouble(); });
}

bool QVST::getString(std::string_view key, std::string& result)
{
    // False is the default here, so it means that nothing was decoded, and `result` then keeps its
    // former content.
    return typedRead(key, "getString", false, [&result](CodedInput& in) {
        const std::string_view bytes = in.readLengthDelimited();
        result.assign(bytes.data(), bytes.size());
        return true;
    });
}

bool QVST::getBytes(std::string_view key, QVBuffer& result)
{
    return typedRead(key, "getBytes", false, [&result](CodedInput& in) {
        const std::string_view bytes = in.readLengthDelimited();
        // Must be a copy, because the decoded bytes may lie in the mapped file or in a buffer that
        // ends with the read.
        result = QVBuffer(bytes.data(), bytes.size(), false);
        return true;
    });
}

bool QVST::containsKey(std::string_view key)
{
    if (key.empty())
        return false;
    ScopedLock guard(&m_lock);
    checkLoadData();
    if (m_enableKeyExpire)
        return !getDataWithoutMTimeForKey(key).empty();
    return m_crypter ? m_dicCrypt->contains(key) : m_dic->contains(key);
}

bool QVST::removeValueForKey(std::string_view key)
{
    if (key.empty())
        return false;
    // A read-only store is turned away before any lock is taken.
    if (isReadOnly()) {
        QVLogWarning("[%s] file readonly", m_mmapID.c_str());
        return false;
    }
    ScopedLock guard(&m_lock);
    ScopedLock exclusive(&m_exclusiveProcessLock);
    // Loading comes after the exclusive lock, so the removal works on a state that another process
    // honouring the lock cannot change meanwhile.
    checkLoadData();
    return removeDataForKey(key);
}

std::vector<std::string> QVST::allKeys()
{
    ScopedLock guard(&m_lock);
    checkLoadData();
    // The keys are copied, so the list stays usable after the lock is released.
    std::vector<std::string> keys;
    keys.reserve(itemCount());
    if (m_crypter) {
        for (const auto& [key, holder] : *m_dicCrypt)
            keys.push_back(key);
    } else {
        for (const auto& [key, holder] : *m_dic)
            keys.push_back(key);
    }
    return keys;
}

void QVST::sync()
{
    QVLogInfo("QVST::sync, SyncFlag = %d", 1);
    ScopedLock guard(&m_lock);
    // A store waiting to be loaded, or without a usable mapping, is left alone.
    if (m_needLoadFromFile || !m_file->isFileValid())
        return;
    ScopedLock exclusive(&m_exclusiveProcessLock);
    // The data goes out before the meta record that describes it.
    m_file->msync();
    m_metaFile->msync();
}

void QVST::syncInBackground()
{
    QVLogInfo("QVST::sync, SyncFlag = %d", 1);
    ScopedLock guard(&m_lock);
    // Unlike `sync`, this also skips read-only stores.
    if (m_needLoadFromFile || !m_file->isFileValid() || isReadOnly())
        return;
    BackgroundFlusher& flusher = BackgroundFlusher::instance();
    // The flusher receives paths, not the mappings, so the request does not tie it to this
    // instance's memory.
    flusher.request(m_path);
    flusher.request(m_crcPath);
}

}
