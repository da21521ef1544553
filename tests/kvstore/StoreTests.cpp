#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qvst;
using namespace kvtest;

namespace fs = std::filesystem;

TEST(StoreFiles, FirstIntegerInANewPlainStore)
{
    const fs::path root = freshRoot("first");
    QVST* store = openStore(root, "first", Crypt::Plain);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->setInt32ForKey(1, "a"));

    const auto data = fileBytes(root / "first");
    const auto meta = fileBytes(root / "first.crc");
    ASSERT_EQ(data.size(), 4096u);
    ASSERT_EQ(meta.size(), 4096u);
    EXPECT_EQ(le32(meta, 4), 4u) << "version";
    EXPECT_EQ(le32(meta, 8), 1u) << "sequence";
    EXPECT_EQ(le32(meta, 28), 8u) << "actualSize";
    EXPECT_EQ(std::vector<uint8_t>(data.begin() + 8, data.begin() + 12),
              (std::vector<uint8_t>{0x01, 0x61, 0x01, 0x01}));
    // The size holder is a random value that takes exactly four bytes.
    EXPECT_EQ(data[4] & 0x80, 0x80);
    EXPECT_EQ(data[7] & 0x80, 0);
    EXPECT_EQ(store->getInt32("a", 0), 1);
}

TEST(StoreFiles, AnIdWithSpecialCharactersLivesUnderItsDigest)
{
    const fs::path root = freshRoot("special");
    QVST* store = openStore(root, "user:1/prefs", Crypt::Plain);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path().parent_path(), root / "specialCharacter");
    EXPECT_EQ(store->path().filename().string().size(), 32u);
    EXPECT_TRUE(fs::is_directory(root / "specialCharacter"));
    EXPECT_EQ(openStore(root, "user:1/prefs", Crypt::Aes256), store)
        << "the second open gives the same instance";

    const std::string longId(200, 'n');
    EXPECT_EQ(openStore(root, longId, Crypt::Plain)->path(), root / longId);

    const fs::path plainRoot = freshRoot("plainids");
    openStore(plainRoot, "plain", Crypt::Plain);
    EXPECT_TRUE(fs::is_directory(plainRoot / "specialCharacter"))
        << "a named root gets the folder whatever the id";
}

TEST(StoreValues, TypedReadsAndWritesRoundTrip)
{
    for (Crypt crypt : {Crypt::Plain, Crypt::Aes256}) {
        QVST* store = openStore(freshRoot("typed"), "typed", crypt);
        ASSERT_TRUE(store->setBoolForKey(true, "bool"));
        ASSERT_TRUE(store->setInt32ForKey(-1, "int32"));
        ASSERT_TRUE(store->setInt64ForKey(INT64_MIN, "int64"));
        ASSERT_TRUE(store->setDoubleForKey(-2.25, "double"));
        ASSERT_TRUE(store->setStringForKey("文字", "string"));
        ASSERT_TRUE(store->setStringForKey("", "empty"));
        ASSERT_TRUE(store->setInt32ForKey(5, "five"));

        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(store->getBool("bool"));
            EXPECT_EQ(store->getInt32("int32"), -1);
            EXPECT_EQ(store->getInt64("int32"), -1);
            EXPECT_EQ(store->getInt64("int64"), INT64_MIN);
            EXPECT_EQ(store->getDouble("double"), -2.25);
            std::string text;
            EXPECT_TRUE(store->getString("string", text));
            EXPECT_EQ(text, "文字");
            EXPECT_TRUE(store->getString("empty", text));
            EXPECT_EQ(text, "");
            EXPECT_TRUE(store->getBool("five")) << "any non-zero integer reads as true";
            EXPECT_EQ(store->getInt32("missing", 42), 42);
            EXPECT_EQ(store->getInt64("missing"), 0);
            EXPECT_EQ(store->count(), 7u);
            store->clearMemoryCache();
        }
        EXPECT_FALSE(store->setInt32ForKey(1, "")) << "an empty key is refused";
        EXPECT_FALSE(store->removeValueForKey("missing"));
        EXPECT_TRUE(store->removeValueForKey("five"));
        EXPECT_FALSE(store->containsKey("five"));
    }
}

TEST(StoreValues, ADecodeErrorIsLoggedAndGivesTheDefault)
{
    QVST* store = openStore(freshRoot("decode"), "decode", Crypt::Plain);
    ASSERT_TRUE(store->setInt32ForKey(200, "number"));
    std::string text = "untouched";
    EXPECT_FALSE(store->getString("number", text));
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(recorder().logged("3 InvalidProtocolBuffer truncatedMessage"));
}

TEST(StoreValues, EncryptedValuesOfEverySizeSurviveCompactionAndReopening)
{
    const fs::path root = freshRoot("sizes");
    QVST* store = openStore(root, "sizes", Crypt::Aes256);
    const size_t sizes[] = {0, 1, 16, 17, 27, 28, 256, 257, 4000, 100000};
    auto valueOf = [](size_t size, int round) {
        std::string value(size, '\0');
        for (size_t i = 0; i < size; ++i)
            value[i] = static_cast<char>((i * 31 + size + static_cast<size_t>(round)) & 0xff);
        return value;
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t size : sizes)
            ASSERT_TRUE(store->setStringForKey(valueOf(size, round), "v" + std::to_string(size)));
    }
    const auto check = [&](const char* when) {
        for (size_t size : sizes) {
            std::string value;
            ASSERT_TRUE(store->getString("v" + std::to_string(size), value)) << size << " " << when;
            EXPECT_EQ(value, valueOf(size, 2)) << size << " " << when;
        }
    };
    check("after writing");
    EXPECT_GT(store->totalSize(), 4096u) << "the file grew and was compacted on the way";
    store->clearMemoryCache();
    check("after reloading");

    // Another process reads the same files.
    const auto items = dumpInPeer(root, "sizes", "aes");
    ASSERT_EQ(items.size(), std::size(sizes));
    for (const auto& [key, value] : items)
        EXPECT_EQ(value, valueOf(std::stoul(key.substr(1)), 2)) << key;

    // The files hold no plaintext.
    const auto data = fileBytes(root / "sizes");
    const std::string text(data.begin(), data.end());
    EXPECT_EQ(text.find(valueOf(4000, 2).substr(100, 64)), std::string::npos);
}

TEST(StoreValues, ALongValueWhoseKeyLengthTakesMoreBytesThanNeededSurvivesCompaction)
{
    // An encrypted file as another writer may leave it: the key length 3 written in two bytes,
    // before a value too long to be kept in memory.
    const std::string value(300, 'v');
    std::vector<uint8_t> plain = {0x80, 0x80, 0x80, 0x01, 0x83, 0x00, 'b',
                                  'i',  'g',  0xae, 0x02, 0xac, 0x02};
    plain.insert(plain.end(), value.begin(), value.end());
    uint8_t iv[AES_KEY_LEN];
    for (size_t i = 0; i < AES_KEY_LEN; ++i)
        iv[i] = static_cast<uint8_t>(0x11 * (i + 1));
    AESCrypt crypt(TestKey, std::strlen(TestKey), true);
    crypt.restartWithIV(iv);
    std::vector<uint8_t> data(4096, 0);
    crypt.encrypt(plain.data(), data.data() + 4, plain.size());
    MetaInfo::put32(data.data(), 0, static_cast<uint32_t>(plain.size()));
    MetaInfo record;
    record.crcDigest = crc32Of(0, data.data() + 4, plain.size());
    record.version = MetaInfo::VersionFlag;
    record.sequence = 1;
    std::memcpy(record.vector, iv, AES_KEY_LEN);
    record.actualSize = record.lastActualSize = static_cast<uint32_t>(plain.size());
    record.lastCRCDigest = record.crcDigest;
    std::vector<uint8_t> meta(4096, 0);
    record.write(meta.data());
    const fs::path root = freshRoot("widekey");
    writeFileBytes(root / "widekey", data);
    writeFileBytes(root / "widekey.crc", meta);

    QVST* store = openStore(root, "widekey", Crypt::Aes256);
    std::string read;
    ASSERT_TRUE(store->getString("big", read));
    EXPECT_EQ(read, value);
    // No room for this one: the store compacts the long value on the way.
    ASSERT_TRUE(store->setStringForKey(std::string(4000, 'f'), "fill"));
    store->clearMemoryCache();
    ASSERT_TRUE(store->getString("big", read));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(store->getString("fill", read));
    EXPECT_EQ(read, std::string(4000, 'f'));
}

TEST(StoreWrites, OneKeyInOneProcessIsOverwrittenInPlace)
{
    QVST* store = openStore(freshRoot("override"), "override", Crypt::Plain);
    ASSERT_TRUE(store->setStringForKey(std::string(100, 'a'), "only"));
    const size_t size = store->actualSize();
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(
            store->setStringForKey(std::string(100, static_cast<char>('a' + i % 26)), "only"));
    EXPECT_EQ(store->actualSize(), size);
    EXPECT_EQ(store->totalSize(), 4096u);
}

TEST(StoreWrites, GrowthFollowsTheReserveRule)
{
    QVST* store = openStore(freshRoot("grow"), "grow", Crypt::Plain);
    // Ten items of 297 bytes each: 2974 bytes of dictionary with the holder.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store->setStringForKey(std::string(290, 'x'), "k" + std::to_string(i)));
    ASSERT_EQ(store->actualSize(), 4u + 10 * 297);
    ASSERT_TRUE(store->setStringForKey(std::string(1200, 'y'), "big"));
    EXPECT_EQ(store->totalSize(), 8192u);
    EXPECT_TRUE(recorder().logged("extending [grow] file size from 4096 to 8192"));
}

TEST(StoreWrites, ItemsAboveTheLimitAreRefused)
{
    QVSTOpenOptions options;
    options.itemSizeLimit = 20;
    QVST* store =
        openStore(freshRoot("limit"), "limit", Crypt::Plain, QVST_SINGLE_PROCESS, options);
    EXPECT_TRUE(store->setStringForKey(std::string(14, 'v'), "key")); // 1+3+1+1+14 = 20
    EXPECT_FALSE(store->setStringForKey(std::string(15, 'v'), "key"));
    EXPECT_TRUE(
        recorder().logged("[limit] itemSizeLimit 20: ignore value size 21 of key [key] too large"));
    std::string value;
    EXPECT_TRUE(store->getString("key", value));
    EXPECT_EQ(value.size(), 14u);
}

TEST(StoreWrites, ClearAllEmptiesAndStartsANewSequence)
{
    const fs::path root = freshRoot("clear");
    QVST* store = openStore(root, "clear", Crypt::Aes256);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(store->setStringForKey(std::string(50, 'c'), "k" + std::to_string(i)));
    const uint32_t sequence = le32(fileBytes(root / "clear.crc"), 8);
    store->clearAll();
    EXPECT_EQ(store->count(), 0u);
    EXPECT_EQ(store->totalSize(), 4096u);
    EXPECT_EQ(le32(fileBytes(root / "clear.crc"), 8), sequence + 1);
    store->clearAll();
    EXPECT_TRUE(recorder().logged("nothing to clear for [clear]"));
    ASSERT_TRUE(store->setStringForKey("again", "k"));
    store->clearMemoryCache();
    std::string value;
    EXPECT_TRUE(store->getString("k", value));
    EXPECT_EQ(value, "again");
}

TEST(StoreWrites, ReadOnlyStoresRefuseEveryWrite)
{
    const fs::path root = freshRoot("readonly");
    {
        Peer writer(root, "ro", "plain", "serve");
        ASSERT_EQ(writer.ask("set only one"), "ok");
    }
    QVST* store = openStore(root, "ro", Crypt::Plain, QVST_SINGLE_PROCESS | QVST_READ_ONLY);
    std::string value;
    EXPECT_TRUE(store->getString("only", value));
    EXPECT_EQ(value, "one");
    const auto before = fileBytes(root / "ro");
    // With its one key present, a write would take the override path.
    EXPECT_FALSE(store->setStringForKey("two", "only"));
    EXPECT_FALSE(store->setStringForKey("new", "other"));
    EXPECT_FALSE(store->removeValueForKey("only"));
    EXPECT_EQ(fileBytes(root / "ro"), before);
    EXPECT_TRUE(store->getString("only", value));
    EXPECT_EQ(value, "one");
}

TEST(StoreWrites, CompareBeforeSetSkipsUnchangedValues)
{
    QVSTOpenOptions options;
    options.enableCompareBeforeSet = true;
    QVST* store =
        openStore(freshRoot("compare"), "compare", Crypt::Plain, QVST_MULTI_PROCESS, options);
    ASSERT_TRUE(store->setStringForKey("same", "s"));
    ASSERT_TRUE(store->setInt32ForKey(3, "i"));
    const size_t size = store->actualSize();
    EXPECT_TRUE(store->setStringForKey("same", "s"));
    EXPECT_TRUE(store->setInt32ForKey(3, "i"));
    EXPECT_EQ(store->actualSize(), size);
    EXPECT_TRUE(store->setStringForKey("different", "s"));
    EXPECT_GT(store->actualSize(), size);

    QVST* encrypted = openStore(freshRoot("compare-aes"), "compare-aes", Crypt::Aes256,
                                QVST_MULTI_PROCESS, options);
    ASSERT_TRUE(encrypted->setStringForKey("same", "s"));
    const size_t encryptedSize = encrypted->actualSize();
    ASSERT_TRUE(encrypted->setStringForKey("same", "s"));
    EXPECT_GT(encrypted->actualSize(), encryptedSize) << "an encrypted store always writes";
}

TEST(StoreExpiry, SwitchingRewritesEveryValueOnce)
{
    const fs::path root = freshRoot("expiry");
    QVST* store = openStore(root, "expiry", Crypt::Aes256);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store->setStringForKey(std::string(static_cast<size_t>(i) * 100, 'e'),
                                           "k" + std::to_string(i)));
    const uint32_t sequence = le32(fileBytes(root / "expiry.crc"), 8);
    ASSERT_TRUE(store->enableAutoKeyExpire(30));
    auto meta = fileBytes(root / "expiry.crc");
    EXPECT_EQ(le32(meta, 8), sequence + 1);
    EXPECT_EQ(le32(meta, 4), 4u);
    EXPECT_EQ(meta[104] & 1, 1);
    std::string value;
    EXPECT_TRUE(store->getString("k3", value));
    EXPECT_EQ(value, std::string(300, 'e')) << "the expiry time is stripped";
    ASSERT_TRUE(store->setInt32ForKey(7, "never", 0));
    EXPECT_EQ(store->getInt32("never", -1), 7);

    ASSERT_TRUE(store->disableAutoKeyExpire());
    EXPECT_EQ(fileBytes(root / "expiry.crc")[104] & 1, 0);
    EXPECT_EQ(store->getInt32("never", -1), 7);
    EXPECT_TRUE(store->getString("k4", value));
    EXPECT_EQ(value, std::string(400, 'e'));
    EXPECT_TRUE(store->disableAutoKeyExpire()) << "already off";
}

TEST(StoreExpiry, AValuePastItsTimeIsAbsentAndDeleted)
{
    const fs::path root = freshRoot("expired");
    QVST* store = openStore(root, "expired", Crypt::Plain);
    // Stored as 04 01 00 00 00: read with expiry on, its last four bytes say one second after 1970.
    ASSERT_TRUE(store->setStringForKey(std::string("\x01\0\0\0", 4), "old"));
    ASSERT_TRUE(store->setStringForKey("kept", "other"));
    patchFile(root / "expired.crc", 104, 1);
    store->clearMemoryCache();

    EXPECT_FALSE(store->containsKey("old"));
    EXPECT_TRUE(recorder().logged("deleting expired key [old] in qvst [expired], due date 1"));
    store->clearMemoryCache();
    EXPECT_EQ(store->allKeys(), std::vector<std::string>{"other"})
        << "a deletion record was written";
}

TEST(StoreExpiry, AnExpiredKeyDroppedWhileMakingRoomForItsDeletionIsGoneOnce)
{
    for (Crypt crypt : {Crypt::Plain, Crypt::Aes256}) {
        const fs::path root = freshRoot("expiredfull");
        QVST* store = openStore(root, "expiredfull", crypt);
        // Read with expiry on, the last four bytes say one second after 1970.
        ASSERT_TRUE(store->setStringForKey(std::string("\x01\0\0\0", 4), "old"));
        // A filler that leaves two bytes of room: too few for the deletion record of "old", so
        // writing that record first makes room, which drops "old" as expired.
        const size_t room = store->totalSize() - 4 - store->actualSize();
        const std::string filler(room - 11, 'x');
        ASSERT_TRUE(store->setStringForKey(filler, "fill"));
        ASSERT_EQ(store->totalSize() - 4 - store->actualSize(), 2u);
        patchFile(root / "expiredfull.crc", 104, 1);
        store->clearMemoryCache();

        EXPECT_FALSE(store->containsKey("old"));
        EXPECT_EQ(store->allKeys(), std::vector<std::string>{"fill"});
        store->clearMemoryCache();
        EXPECT_EQ(store->allKeys(), std::vector<std::string>{"fill"});
    }
}

TEST(StoreWrites, AKeyTooLongForItsItemHeaderIsRefusedAndTheStoreStillLoads)
{
    // Key-length varint, key and value-length varint must fit the 16-bit header size.
    for (Crypt crypt : {Crypt::Plain, Crypt::Aes256}) {
        const fs::path root = freshRoot("longkey");
        QVST* store = openStore(root, "longkey", crypt);
        ASSERT_TRUE(store->setStringForKey("kept", "a"));
        ASSERT_TRUE(store->setStringForKey("also", "b"));
        const std::string longest(65531, 'k');
        EXPECT_TRUE(store->setStringForKey(std::string(100, 'v'), longest)) << "3 + 65531 + 1";
        EXPECT_FALSE(store->setStringForKey(std::string(300, 'v'), longest)) << "3 + 65531 + 2";
        EXPECT_TRUE(recorder().logged("[longkey] reject unrepresentable key/value lengths"));
        store->clearMemoryCache();
        std::string value;
        EXPECT_TRUE(store->getString("a", value));
        EXPECT_EQ(value, "kept");
        EXPECT_TRUE(store->getString(longest, value));
        EXPECT_EQ(value, std::string(100, 'v'));
    }
}

TEST(StoreWrites, AFailedGrowLeavesAStoreThatTakesTheNextSmallWrite)
{
    // Pages of address space taken before the store maps its file and given back before the
    // grow: the mapping put back after the failed grow then lands elsewhere than the old one.
    // The store's file starts at one page, so the sizes below follow the machine's page.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<void*> pages;
    for (int i = 0; i < 64; ++i) {
        pages.push_back(mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(pages.back(), MAP_FAILED);
    }
    const fs::path root = freshRoot("nogrow");
    QVST* store = openStore(root, "nogrow", Crypt::Plain);
    ASSERT_TRUE(store->setStringForKey("one", "a"));
    ASSERT_TRUE(store->setStringForKey("two", "b"));
    for (void* taken : pages)
        munmap(taken, page);

    // Files may not pass their present size: the grow fails as on a full disk.
    rlimit saved = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit capped = saved;
    capped.rlim_cur = page;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const bool big = store->setStringForKey(std::string(page + 1000, 'x'), "big");
    const bool small = store->setStringForKey("three", "c");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(big);
    EXPECT_TRUE(small);
    store->clearMemoryCache();
    std::string value;
    for (const auto& [key, expected] : {std::pair{"a", "one"}, {"b", "two"}, {"c", "three"}}) {
        EXPECT_TRUE(store->getString(key, value)) << key;
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(store->containsKey("big"));
}

namespace {

constexpr int kNoSmallDisk = 77;

bool writeText(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return ok;
}

// Takes every block left on the file system of `path`, and keeps them.
void fillDisk(const fs::path& path)
{
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    static const char block[4096] = {};
    while (fd >= 0 && write(fd, block, sizeof block) > 0) {}
}

// Runs `check` in a child that sees a small file system of its own at `folder`; answers the
// child's exit code, or kNoSmallDisk where the system lends no such file system without
// privileges.
template <typename Check>
int onASmallDisk(const fs::path& folder, Check check)
{
    const pid_t child = fork();
    if (child == 0) {
        const std::string uid = std::to_string(getuid());
        const std::string gid = std::to_string(getgid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            _exit(kNoSmallDisk);
        writeText("/proc/self/setgroups", "deny");
        if (!writeText("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeText("/proc/self/gid_map", "0 " + gid + " 1")
            || mount("none", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
            _exit(kNoSmallDisk);
        // Other threads of this program may hold the log's locks at the fork: the child logs
        // nothing.
        setLogThreshold(LevelError + 1);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}

// A file grows sparse at once and its blocks are found as it is zeroed; a store file left grown
// while its zeroing met a full disk is mapped whole at the next start, and the first value
// written into a block the disk never had ends the program.
TEST(StoreWrites, AGrowThatMeetsAFullDiskLeavesTheFileAtItsOldSize)
{
    const fs::path folder = freshRoot("fulldisk");
    const int result = onASmallDisk(folder, [&folder] {
        const size_t page = pageSize();
        MemoryFile grown(folder / "grown", page, false, false, nullptr);
        if (!grown.isFileValid() || grown.getFileSize() != page)
            return 1;
        fillDisk(folder / "filler");
        if (grown.truncate(page * 8) || grown.getFileSize() != page || !grown.isFileValid())
            return 2;
        MemoryFile fresh(folder / "fresh", page, false, false, nullptr);
        if (fresh.isFileValid() || fresh.getFileSize() != 0)
            return 3;
        return 0;
    });
    if (result == kNoSmallDisk)
        GTEST_SKIP() << "this system lends no small file system without privileges";
    EXPECT_EQ(result, 0);
}
