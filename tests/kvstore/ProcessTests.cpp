#include "StoreTestSupport.h"

#include "kvstore/AESCrypt.h"
#include "kvstore/MetaInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace qvst;
using namespace kvtest;

namespace fs = std::filesystem;

TEST(TwoProcesses, SeeEachOthersAppendsAndCompactions)
{
    for (const auto& [crypt, mode] :
         {std::pair{Crypt::Plain, "plain-multi"}, {Crypt::Aes256, "aes-multi"}}) {
        const fs::path root = freshRoot("shared");
        QVST* mine = openStore(root, "shared", crypt, QVST_MULTI_PROCESS);
        Peer other(root, "shared", mode, "serve");

        ASSERT_TRUE(mine->setStringForKey("from test", "a"));
        EXPECT_EQ(other.ask("get a"), "value from test");
        EXPECT_EQ(other.ask("set b from-peer"), "ok");
        std::string value;
        EXPECT_TRUE(mine->getString("b", value));
        EXPECT_EQ(value, "from-peer");

        // Enough writes on the other side to compact and grow the file several times over.
        const std::string big(300, 'p');
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(other.ask("set k" + std::to_string(i % 7) + " " + big + std::to_string(i)),
                      "ok");
        EXPECT_TRUE(mine->getString("k5", value));
        EXPECT_EQ(value, big + "54");
        EXPECT_TRUE(recorder().logged("[shared] oldSeq"));

        // And the same the other way round, with removals.
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(
                mine->setStringForKey(big + "m" + std::to_string(i), "k" + std::to_string(i % 7)));
        ASSERT_TRUE(mine->removeValueForKey("a"));
        EXPECT_EQ(other.ask("get k6"), "value " + big + "m55");
        EXPECT_EQ(other.ask("get a"), "none");
        EXPECT_EQ(other.ask("count"), "8");
        EXPECT_EQ(mine->count(), 8u);
        other.ask("quit");
    }
}

TEST(TwoProcesses, WritersTakeTurnsWithoutLosingAppends)
{
    const fs::path root = freshRoot("turns");
    QVST* mine = openStore(root, "turns", Crypt::Aes256, QVST_MULTI_PROCESS);
    Peer other(root, "turns", "aes-multi", "serve");
    std::thread peerSide([&other] {
        for (int i = 0; i < 200; ++i)
            other.ask("setint p" + std::to_string(i) + " " + std::to_string(i));
    });
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(mine->setInt32ForKey(i, "m" + std::to_string(i)));
    peerSide.join();
    EXPECT_EQ(mine->count(), 400u);
    for (int i = 0; i < 200; i += 17) {
        EXPECT_EQ(mine->getInt32("p" + std::to_string(i), -1), i);
        EXPECT_EQ(other.ask("getint m" + std::to_string(i)), "value " + std::to_string(i));
    }
}

namespace {

struct KillOutcome {
    size_t kills = 0;
    size_t lostWrites = 0; ///< finished writes whose value was gone or older afterwards
    size_t lossesByRollback = 0; ///< …when the load went back to the last confirmed state
    size_t lossesByRepair = 0; ///< …when the load kept what decoded of a damaged log
    size_t repairs = 0;
    size_t rollbacks = 0;
    size_t restores = 0; ///< loads that went back to the state before an interrupted rewrite
};

/// The numbers that the writer reported as finished, read until it has died.
std::vector<uint64_t> acknowledged(const std::string& output)
{
    std::vector<uint64_t> numbers;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty())
            numbers.push_back(std::stoull(line));
    }
    return numbers;
}

KillOutcome killWriterRepeatedly(const std::string& mode, int rounds)
{
    KillOutcome outcome;
    std::mt19937 random(20240601);
    for (int round = 0; round < rounds; ++round) {
        const fs::path root = freshRoot("killed");
        {
            Peer writer(root, "killed", mode, "writer");
            // The writer dies at a moment of its writing: the moment is the input.
            std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 15000));
            writer.kill();
            const auto finished = acknowledged(writer.readAll());
            writer.wait();
            ++outcome.kills;

            std::map<std::string, uint64_t> lastFinished;
            for (uint64_t number : finished)
                lastFinished[writerKey(number)] = number;
            const uint64_t highest = finished.empty() ? 0 : finished.back() + 1;

            std::string log;
            const auto items = dumpInPeer(root, "killed", mode, &log);
            const bool restored =
                log.find("restoring the state before an interrupted rewrite") != std::string::npos;
            const bool repaired = log.find("handler:") != std::string::npos;
            const bool rolledBack = !repaired && log.find("check crc") != std::string::npos;
            outcome.rollbacks += rolledBack;
            outcome.repairs += repaired;
            outcome.restores += restored;

            std::map<std::string, uint64_t> found;
            for (const auto& [key, value] : items) {
                const auto number = parseWriterValue(key, value);
                // Never a value that was not written: the checksum inside each value proves it.
                EXPECT_TRUE(number.has_value())
                    << "round " << round << ": key " << key << " holds a value never written";
                if (number) {
                    EXPECT_LE(*number, highest) << "round " << round;
                    found[key] = *number;
                }
            }
            for (const auto& [key, number] : lastFinished) {
                auto it = found.find(key);
                if (it == found.end() || it->second < number) {
                    ++outcome.lostWrites;
                    outcome.lossesByRollback += rolledBack;
                    outcome.lossesByRepair += repaired;
                }
            }
        }
        fs::remove_all(root);
    }
    return outcome;
}

void report(const std::string& mode, const KillOutcome& outcome)
{
    std::printf(
        "[ REPORT ] %s: %zu kills, %zu finished writes lost (%zu after a roll-back to the last "
        "confirmed state, %zu after a repair); %zu roll-backs, %zu repairs, %zu interrupted "
        "rewrites undone\n",
        mode.c_str(), outcome.kills, outcome.lostWrites, outcome.lossesByRollback,
        outcome.lossesByRepair, outcome.rollbacks, outcome.repairs, outcome.restores);
}

}

TEST(KilledWriter, PlainStoreAlwaysOpensWithOnlyWrittenValues)
{
    const KillOutcome outcome = killWriterRepeatedly("plain", 200);
    report("plain", outcome);
    EXPECT_EQ(outcome.kills, 200u);
}

TEST(KilledWriter, EncryptedStoreAlwaysOpensWithOnlyWrittenValues)
{
    const KillOutcome outcome = killWriterRepeatedly("aes", 200);
    report("aes", outcome);
    EXPECT_EQ(outcome.kills, 200u);
}

namespace {

/// A store with a few hundred items written and reloaded, and its two files' bytes.
struct StoreImage {
    std::vector<uint8_t> data;
    std::vector<uint8_t> meta;
};

StoreImage makeImage(const std::string& mode)
{
    const fs::path root = freshRoot("image");
    Peer writer(root, "image", mode, "serve");
    for (int i = 0; i < 120; ++i)
        writer.ask("set k" + std::to_string(i % 40) + " "
                   + std::string(static_cast<size_t>(i * 7 % 400 + 1), 'v'));
    writer.ask("quit");
    writer.wait();
    return {fileBytes(root / "image"), fileBytes(root / "image.crc")};
}

}

TEST(DamagedFiles, FlippedTruncatedAndRandomFilesNeverCrashTheStore)
{
    std::mt19937 random(99);
    for (Crypt crypt : {Crypt::Plain, Crypt::Aes256}) {
        const std::string mode = crypt == Crypt::Plain ? "plain" : "aes";
        const StoreImage image = makeImage(mode);
        for (int round = 0; round < 120; ++round) {
            StoreImage damaged = image;
            switch (round % 6) {
            case 0: // flipped bits in the data
                for (int i = 0; i < 1 + round % 5; ++i)
                    damaged.data[4 + random() % (damaged.data.size() - 4)] ^=
                        static_cast<uint8_t>(1 << (random() % 8));
                break;
            case 1: // flipped bits in the meta record
                damaged.meta[random() % 112] ^= static_cast<uint8_t>(1 << (random() % 8));
                break;
            case 2: // data cut short
                damaged.data.resize(random() % damaged.data.size());
                break;
            case 3: // meta cut short
                damaged.meta.resize(random() % 120);
                break;
            case 4: // random data behind a valid record
                for (auto& byte : damaged.data)
                    byte = static_cast<uint8_t>(random());
                break;
            case 5: // both random
                damaged.data.resize(random() % 9000);
                damaged.meta.resize(random() % 200);
                for (auto& byte : damaged.data)
                    byte = static_cast<uint8_t>(random());
                for (auto& byte : damaged.meta)
                    byte = static_cast<uint8_t>(random());
                break;
            }
            const fs::path root = freshRoot("damaged");
            const std::string id = "damaged" + std::to_string(round);
            writeFileBytes(root / id, damaged.data);
            writeFileBytes(root / (id + ".crc"), damaged.meta);

            QVST* store = openStore(root, id, crypt);
            ASSERT_NE(store, nullptr);
            for (const std::string& key : store->allKeys()) {
                std::string value;
                store->getString(key, value);
                store->getInt64(key);
                store->getDouble(key);
            }
            // Whatever was kept, the store goes on working and its files load again.
            ASSERT_TRUE(store->setStringForKey("after", "written")) << mode << " round " << round;
            store->clearMemoryCache();
            std::string value;
            EXPECT_TRUE(store->getString("written", value)) << mode << " round " << round;
            EXPECT_EQ(value, "after");
        }
    }
}

TEST(DamagedFiles, OnlyTheAnswerRecoverKeepsADamagedLogAndTheAnswerIsLoggedAsGiven)
{
    const struct {
        RecoverStrategic handlerAnswer;
        std::optional<int> option;
        int logged;
        size_t kept;
    } cases[] = {
        {Recover, std::nullopt, 1, 3},
        {Discard, std::nullopt, 0, 0},
        {Discard, 1, 1, 3},
        {Recover, 0, 0, 0},
        {Recover, 7, 7, 0},
    };
    const RecoverStrategic usual = recorder().answer;
    int round = 0;
    for (const auto& [handlerAnswer, option, logged, kept] : cases) {
        const std::string id = "answer" + std::to_string(round++);
        const fs::path root = freshRoot(id);
        QVSTOpenOptions options;
        options.recoverStrategic = option;
        QVST* store = openStore(root, id, Crypt::Plain, QVST_SINGLE_PROCESS, options);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(store->setStringForKey("v", "k" + std::to_string(i)));
        // The last value's byte changes, and the confirmed state cannot stand in for the log.
        const auto meta = fileBytes(root / (id + ".crc"));
        patchFile(root / id, 4 + le32(meta, 28) - 1, 'w');
        patchFile(root / (id + ".crc"), 36, static_cast<uint8_t>(meta[36] ^ 0x55));

        recorder().answer = handlerAnswer;
        store->clearMemoryCache();
        EXPECT_EQ(store->count(), kept) << id;
        recorder().answer = usual;
        EXPECT_TRUE(
            recorder().logged("recover strategic for [" + id + "] is " + std::to_string(logged)))
            << id;
    }
}

TEST(DamagedFiles, ACutBackLogRollsBackToTheLastConfirmedState)
{
    const fs::path root = freshRoot("rollback");
    QVST* store = openStore(root, "rollback", Crypt::Plain);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store->setStringForKey("first", "k" + std::to_string(i)));
    store->clearAll();
    ASSERT_TRUE(store->setStringForKey("confirmed", "a"));
    ASSERT_TRUE(store->setStringForKey("appended", "b"));
    const auto meta = fileBytes(root / "rollback.crc");
    const uint32_t confirmed = le32(meta, 32);
    ASSERT_EQ(confirmed, 4u) << "the sequence changed when the empty area got its size holder";

    // Damage behind the confirmed length: the load goes back to it without asking the handler.
    patchFile(root / "rollback", 4 + le32(meta, 28) - 1, 0xee);
    const int asked = recorder().crcMismatches;
    store->clearMemoryCache();
    EXPECT_EQ(recorder().crcMismatches, asked);
    EXPECT_EQ(store->count(), 0u);
}

TEST(DamagedFiles, ARepairAfterAReloadIsWrittenBeforeTheNextAppend)
{
    const fs::path root = freshRoot("repair");
    QVST* store = openStore(root, "repair", Crypt::Plain, QVST_MULTI_PROCESS);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(store->setStringForKey("value" + std::to_string(i), "k" + std::to_string(i)));
    // As if another process had rewritten the files and left the last item broken, with no
    // confirmed state to go back to: only a repair can load it.
    const auto meta = fileBytes(root / "repair.crc");
    // The last item is 02 'k' '9' 07 06 "value9": its value length now runs past the end.
    patchFile(root / "repair", 4 + le32(meta, 28) - 8, 0x7f);
    patchFile(root / "repair.crc", 36, static_cast<uint8_t>(meta[36] ^ 0x55));
    patchFile(root / "repair.crc", 8, static_cast<uint8_t>(meta[8] + 1));

    EXPECT_GE(store->count(), 9u) << "the handler answered Recover";
    ASSERT_TRUE(store->setStringForKey("new", "later"));
    const auto items = dumpInPeer(root, "repair", "plain-multi");
    std::map<std::string, std::string> seen(items.begin(), items.end());
    EXPECT_EQ(seen["later"], "new");
    EXPECT_EQ(seen["k3"], "value3");
    EXPECT_GE(seen.size(), 10u);
}

namespace {

void putLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

/// An encrypted store whose log holds "big" (a 300-character string, so a value kept in the file)
/// and "small", the first with the given varint bytes for its key and value lengths. Random data
/// that decodes, and any writer free to pad its varints, can leave such items behind.
void writePaddedImage(const fs::path& root, const std::string& id,
                      const std::vector<uint8_t>& keyLength,
                      const std::vector<uint8_t>& valueLength, bool damagedTail)
{
    std::vector<uint8_t> plain = {0x80, 0x80, 0x80, 0x01}; // the size holder
    plain.insert(plain.end(), keyLength.begin(), keyLength.end());
    plain.insert(plain.end(), {'b', 'i', 'g'});
    plain.insert(plain.end(), valueLength.begin(), valueLength.end());
    plain.insert(plain.end(), {0xac, 0x02}); // the string's own length, 300
    plain.insert(plain.end(), 300, 'B');
    plain.insert(plain.end(), {5, 's', 'm', 'a', 'l', 'l', 5, 4, 't', 'i', 'n', 'y'});
    if (damagedTail)
        plain.insert(plain.end(), {0x7f, 'x'}); // a key length that runs past the end

    uint8_t iv[AES_KEY_LEN];
    for (size_t i = 0; i < AES_KEY_LEN; ++i)
        iv[i] = static_cast<uint8_t>(0x31 * i + 7);
    AESCrypt cipher(TestKey, std::strlen(TestKey), true);
    cipher.restartWithIV(iv);
    std::vector<uint8_t> data(4096, 0);
    cipher.encrypt(plain.data(), data.data() + 4, plain.size());
    const auto actualSize = static_cast<uint32_t>(plain.size());
    putLe32(data, 0, actualSize);
    const uint32_t crc = crc32Of(0, data.data() + 4, actualSize);

    std::vector<uint8_t> meta(4096, 0);
    putLe32(meta, 0, damagedTail ? crc ^ 0x5a5a5a5a : crc);
    putLe32(meta, 4, MetaInfo::VersionFlag);
    putLe32(meta, 8, 1);
    std::memcpy(meta.data() + 12, iv, AES_KEY_LEN);
    putLe32(meta, 28, actualSize);
    // No confirmed state to go back to: a damaged tail can only be repaired.
    putLe32(meta, 32, actualSize);
    putLe32(meta, 36, crc ^ 0xa5a5a5a5);
    writeFileBytes(root / id, data);
    writeFileBytes(root / (id + ".crc"), meta);
}

}

TEST(DamagedFiles, LongerVarintsInAnEncryptedLogSurviveItsRewrite)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> keyLength;
        std::vector<uint8_t> valueLength; // of 302: the string's length varint and its 300 bytes
        bool damagedTail;
    };
    const Case cases[] = {
        {"shortest forms", {0x03}, {0xae, 0x02}, false},
        {"padded key length", {0x83, 0x00}, {0xae, 0x02}, false},
        {"padded value length", {0x03}, {0xae, 0x82, 0x80, 0x00}, false},
        {"both padded, repaired", {0x83, 0x80, 0x00}, {0xae, 0x82, 0x00}, true},
        {"padded key length, repaired", {0x83, 0x00}, {0xae, 0x02}, true},
    };
    const std::string big(300, 'B');
    int round = 0;
    for (const Case& test : cases) {
        const fs::path root = freshRoot("padded");
        const std::string id = "padded" + std::to_string(round++);
        writePaddedImage(root, id, test.keyLength, test.valueLength, test.damagedTail);

        QVST* store = openStore(root, id, Crypt::Aes256);
        ASSERT_NE(store, nullptr) << test.name;
        std::string value;
        EXPECT_TRUE(store->getString("big", value)) << test.name;
        EXPECT_EQ(value, big) << test.name;
        // Enough to compact the log and grow the file, re-encrypting "big" where it lies.
        ASSERT_TRUE(store->setStringForKey(std::string(5000, 'a'), "after")) << test.name;
        store->clearMemoryCache();
        EXPECT_EQ(store->count(), 3u) << test.name;
        EXPECT_TRUE(store->getString("big", value)) << test.name;
        EXPECT_EQ(value, big) << test.name;
        EXPECT_TRUE(store->getString("small", value)) << test.name;
        EXPECT_EQ(value, "tiny") << test.name;
        EXPECT_TRUE(store->getString("after", value)) << test.name;
        EXPECT_EQ(value.size(), 5000u) << test.name;
    }
}
