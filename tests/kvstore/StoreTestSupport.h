/*
 * Lets tests open stores in their own process, record what the library reports, and read or alter
 * the store's files as raw bytes. openStore() goes through recorder(), which initializes the
 * library once with a handler that lives until the process ends. Its log lines and counters
 * therefore add up across tests, so a test compares a counter before and after or searches for its
 * own store's id.
 */
#pragma once

#include "Peer.h"
#include "WriterValues.h"

#include "kvstore/QVST.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace kvtest {

/// Collects the store's log lines, and answers damage questions as it is told.
class RecordingHandler : public qvst::QVSTHandler {
public:
    void writeLogMessage(int level, const char*, int, const char*,
                         const std::string& message) override
    {
        std::lock_guard guard(mutex);
        // The line starts with the level number, as in "1 text"; logged() looks for a part
        // anywhere in it, so callers can leave the level out.
        lines.push_back(std::to_string(level) + " " + message);
    }
    qvst::RecoverStrategic onCrcMismatch(const std::string&) override
    {
        ++crcMismatches;
        return answer;
    }
    qvst::RecoverStrategic onLengthMismatch(const std::string&) override
    {
        ++lengthMismatches;
        return answer;
    }
    void onChangedByOtherProcess(const std::string&) override { ++changes; }
    void onLoaded(const std::string&) override { ++loads; }

    bool logged(const std::string& part)
    {
        std::lock_guard guard(mutex);
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
    // Returned for both kinds of mismatch. The handler is shared, so a test that changes this must
    // put the old answer back for those that follow.
    qvst::RecoverStrategic answer = qvst::Recover;
    int crcMismatches = 0;
    int lengthMismatches = 0;
    int changes = 0;
    int loads = 0;
};

inline RecordingHandler& recorder()
{
    // The static's initializer runs once, on the first call. The handler is never deleted, so the
    // pointer given to the library stays valid even during exit.
    static RecordingHandler* instance = [] {
        auto* made = new RecordingHandler;
        qvst::initializeQvst(freshRoot("default"), qvst::LevelInfo, made);
        return made;
    }();
    return *instance;
}

enum class Crypt { Plain, Aes256 };

inline qvst::QVST* openStore(const std::filesystem::path& root, const std::string& id, Crypt crypt,
                             uint32_t mode = qvst::QVST_SINGLE_PROCESS,
                             qvst::QVSTOpenOptions options = {})
{
    recorder();
    // The options take a pointer to the key, so it is static and outlives this call.
    static const std::string key = TestKey;
    // Mode and root always come from the parameters and replace what the caller set in options;
    // other fields, such as recoverStrategic, pass through.
    options.mode = mode;
    options.rootPath = &root;
    if (crypt == Crypt::Aes256) {
        options.cryptKey = &key;
        options.useAes256 = true;
    }
    return qvst::QVST::getQVSTWithID(id, options);
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, not an error, so check the size before
    // indexing.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Truncating drops old bytes beyond the new end; an empty vector leaves an empty file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// Changes one byte in place, as another program would, without cutting the file.
inline void patchFile(const std::filesystem::path& path, size_t offset, uint8_t value)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.put(static_cast<char>(value));
}

inline uint32_t le32(const std::vector<uint8_t>& bytes, size_t offset)
{
    // Lowest byte first: 2c 01 00 00 gives 0x2c + 0x100 = 300. The top byte is widened to unsigned
    // first, since 0x80 << 24 does not fit an int. The caller must make sure that offset + 3 is
    // inside the vector.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16
           | uint32_t(bytes[offset + 3]) << 24;
}

/// What a second process reads from the files: key to value, "-" for a value that is no string.
std::vector<std::pair<std::string, std::string>> dumpInPeer(const std::filesystem::path& root,
                                                            const std::string& id,
                                                            const std::string& mode,
                                                            std::string* errors = nullptr);

}
