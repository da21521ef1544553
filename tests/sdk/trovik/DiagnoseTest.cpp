/*
 * Drives log uploads from start to end against a local server process, and checks both what the
 * server stored and what the program's own log says. A case that needs the server creates the
 * DevServer before the Diagnosis, which takes its identity from the settings that the server's
 * start reloads. A true answer from Diagnosis::upload means that files were queued, not that they
 * arrived, so waitForUploads comes before the checks. The diagnosis, the settings and the default
 * logger belong to the whole process, so freshDiagnosis resets the first two between cases and
 * KitLog restarts the third.
 */
#include "DevServer.h"
#include "LogFiles.h"
#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"
#include "sdk/trovik/HttpsConnection.h"
#include "sdk/trovik/LogCipher.h"
#include "sdk/trovik/TrovikDiagnose.h"
#include "sdk/trovik/TrovikLogger.h"
#include "support/BetweenTests.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <random>

using namespace trovik_tests;
using Trovik::Diagnose::TrovikDiagnose;

namespace {

// Each case starts the diagnosis as a new process does, without the services.json that an earlier
// case's server wrote.
const test::BetweenTests freshDiagnosis{[] {
    TrovikDiagnose::reset();
    std::filesystem::remove(lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName);
    // The reload follows the removal, as settings read earlier would still name the server of the
    // case before.
    lumiaro::ServiceSettings::reload();
}};

constexpr auto kPatience = std::chrono::seconds(60);
constexpr char kTag[] = "kelvo";
constexpr char kDeviceId[] = "5b0e6a2c-7f31-4d8e-9c44-1e2f3a4b5c6d";

std::wstring wide(const std::string& text)
{
    // Each byte becomes one wide character and no UTF-8 is decoded, so this fits ASCII text such
    // as identifiers and hexadecimal keys.
    return {text.begin(), text.end()};
}

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the 32 bytes of a SHA-256 digest; the rest of the buffer, sized
    // for the largest digest, stays out of the text.
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return Trovik::toHex({digest, length});
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string randomBytes(std::size_t size)
{
    // The seed is fixed, so each run sends the same bytes and a failure can be repeated. The cast
    // to char keeps the low 8 bits of each 32-bit number.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

/// The program's log in a folder of the test, so that the kit's own lines can be read.
class KitLog {
public:
    KitLog()
        : m_folders("program-log")
    {
        Trovik::TrovikLoggerConfig config;
        config.logDir = m_folders.logs.string();
        config.configDir = m_folders.config.string();
        config.prefix = "qz";
        // The logger of an earlier case in this process ends first.
        Trovik::TrovikLoggerProxy::defaultProxy().reset();
        Trovik::TrovikLoggerProxy::defaultProxy().setTrovikLogger(config);
    }

    std::string text() const
    {
        // The lines have to be in the files before these are read, hence the flush. Each call
        // reads the files anew, so the text also holds the lines of earlier steps in the case.
        Trovik::TrovikLoggerProxy::defaultProxy().flushLog(true);
        std::string all;
        for (const auto& file : logFiles(m_folders.logs))
            all += readText(file);
        return all;
    }

private:
    LoggerFolders m_folders;
};

/// Starts the diagnosis as the program does, with the identity that services.json gives.
struct Diagnosis {
    std::filesystem::path logs;
    std::string publicKey;

    // An empty key leaves the public key out. An empty appKey takes the one from services.json; a
    // case passes its own to be refused by the server.
    explicit Diagnosis(std::filesystem::path folder, std::string key = {}, std::string appKey = {})
        : logs(std::move(folder))
        , publicKey(std::move(key))
    {
        const auto settings = lumiaro::ServiceSettings::current();
        const std::wstring appId = wide(settings->text("diagnosis/app_id"));
        const std::wstring secret =
            wide(appKey.empty() ? settings->text("diagnosis/app_key") : appKey);
        // The wide strings are named locals because initDiagnose gets bare pointers into them,
        // which must stay valid until it returns.
        const std::wstring folderText = logs.wstring();
        const wchar_t* folders[] = {folderText.c_str()};
        const std::wstring keyText = wide(publicKey);
        const std::wstring data = logs.parent_path().wstring();
        started = TrovikDiagnose::initDiagnose(
            appId.c_str(), secret.c_str(), L"com.corvane.vel.lumiaro", L"0.1.8.513", L"1.0.25.7.3",
            folders, 1, data.c_str(), keyText.c_str());
        TrovikDiagnose::setUserId(kDeviceId);
    }

    bool upload(const std::vector<std::filesystem::path>& files) const
    {
        std::vector<std::string> texts;
        for (const auto& file : files)
            texts.push_back(file.string());
        // The pointers are taken in a second loop, once texts has stopped growing. Taken in the
        // first, they could dangle, since a vector that reallocates moves its strings, and short
        // ones carry their characters with them.
        std::vector<const char*> paths;
        for (const auto& text : texts)
            paths.push_back(text.c_str());
        return TrovikDiagnose::uploadLogFiles(paths.data(), int(paths.size()), kTag, nullptr,
                                              nullptr, nullptr);
    }

    bool started = false;
};

}

TEST(TrovikDiagnose, UploadsTheLogFilesWholeAndSignedWithWhoSendsThem)
{
    const DevServer server;
    const LoggerFolders folders("upload");
    const Trovik::KeyPair keys = Trovik::generateKeyPair();
    const Diagnosis diagnosis(folders.logs, keys.publicKeyHex);
    ASSERT_TRUE(diagnosis.started);

    const std::string text = "[2025-01-01 10:00:00.000] [App] 你好\n";
    // Larger than a chunk of the sender, and every byte value.
    const std::string sealed = randomBytes(300 * 1024 + 17);
    const auto first = folders.logs / "qz_20250101_100000.ledra";
    // The file named second carries the earlier time, so a sender that sorted by name would swap
    // the two and fail the index checks below.
    const auto second = folders.logs / "qz_20250101_090000.ledra";
    writeFile(first, text);
    writeFile(second, sealed);
    ASSERT_TRUE(diagnosis.upload({first, second}));
    ASSERT_TRUE(TrovikDiagnose::waitForUploads(kPatience));

    // The server adds its records in the order of arrival, so position i in the list has to match
    // index i of the batch.
    const nlohmann::json uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 2u) << uploads.dump();
    const struct {
        std::string name;
        // A reference, so that the large content is not copied into the table; text and sealed
        // outlive it.
        const std::string& bytes;
    } expected[] = {{first.filename().string(), text}, {second.filename().string(), sealed}};
    for (std::size_t i = 0; i < 2; ++i) {
        const nlohmann::json& upload = uploads[i];
        SCOPED_TRACE(upload.dump());
        EXPECT_EQ(upload["file"], expected[i].name);
        EXPECT_EQ(upload["index"], i);
        EXPECT_EQ(upload["count"], 2);
        // Both files went out in one call and must share one batch, whatever name it got.
        EXPECT_EQ(upload["batch"], uploads[0]["batch"]);
        EXPECT_EQ(upload["size"], expected[i].bytes.size());
        EXPECT_EQ(upload["sha256"], sha256Hex(expected[i].bytes));
        EXPECT_EQ(upload["user_id"], kDeviceId);
        EXPECT_EQ(upload["tag"], kTag);
        EXPECT_EQ(upload["bundle_id"], "com.corvane.vel.lumiaro");
        EXPECT_EQ(upload["app_version"], "0.1.8.513");
        EXPECT_EQ(upload["sdk_version"], "1.0.25.7.3");
        // The hash is worked out here from the key given to the diagnosis, so the server's record
        // tells which private key opens the files.
        EXPECT_EQ(upload["key_hash"],
                  Trovik::toHex(Trovik::publicKeyHash(*Trovik::parsePublicKey(keys.publicKeyHex))));
        EXPECT_FALSE(upload.contains("description"));
        // The stored file is compared byte for byte too, as the size and hash in the record are
        // only what the server noted about it.
        EXPECT_EQ(readText(server.uploadFolder(upload["batch"]) / expected[i].name),
                  expected[i].bytes);
    }
}

TEST(TrovikDiagnose, SendsOnlyFilesInsideTheLogFolders)
{
    const DevServer server;
    const KitLog log;
    const LoggerFolders folders("inside");
    const Diagnosis diagnosis(folders.logs);
    ASSERT_TRUE(diagnosis.started);

    const auto good = folders.logs / "qz_20250101_100000.ledra";
    writeFile(good, "line\n");
    // The folder "logs2" begins with the same characters as "logs", so comparing paths as plain
    // text would take its file for one inside.
    const auto sibling = folders.logs.parent_path() / "logs2";
    std::filesystem::create_directories(sibling);
    writeFile(sibling / "qz_20250101_100000.ledra", "not mine\n");
    const auto link = folders.logs / "linked.ledra";
    // The link itself lies in the log folder but leads to services.json outside it, so the place
    // that counts is the one the link resolves to.
    std::filesystem::create_symlink(server.servicesFile(), link);

    const std::vector<std::filesystem::path> outside = {
        server.servicesFile(),
        folders.logs / ".." / ".." / "upload-escape.ledra",
        sibling / "qz_20250101_100000.ledra",
        link,
        folders.logs / "missing.ledra",
    };
    // The file must exist there, so that it is skipped for its place and not because it is
    // missing, which is the case of missing.ledra.
    writeFile(folders.logs.parent_path().parent_path() / "upload-escape.ledra", "x\n");
    std::vector<std::filesystem::path> files = outside;
    // The good file comes last, which shows that skipped files before it do not stop the batch.
    files.push_back(good);
    ASSERT_TRUE(diagnosis.upload(files));
    ASSERT_TRUE(TrovikDiagnose::waitForUploads(kPatience));

    const nlohmann::json uploads = server.uploads();
    ASSERT_EQ(uploads.size(), 1u) << uploads.dump();
    EXPECT_EQ(uploads[0]["file"], good.filename().string());
    const std::string lines = log.text();
    for (const auto& file : outside)
        EXPECT_NE(lines.find(file.string() + " is not a file in the log folders, skipped"),
                  std::string::npos)
            << file << " in\n"
            << lines;
    // Five files outside and one inside make the 6; the skipped ones count in the total.
    EXPECT_NE(lines.find("log upload: sent 1 of 6 files"), std::string::npos) << lines;
}

TEST(TrovikDiagnose, AServerThatRefusesOrIsNotTrustedGetsNothingAndTheLogSaysWhy)
{
    const DevServer server;
    const KitLog log;
    const LoggerFolders folders("refused");
    const auto file = folders.logs / "qz_20250101_100000.ledra";
    writeFile(file, "line\n");

    const Diagnosis wrongKey(folders.logs, {}, "00000000-0000-0000-0000-000000000000");
    // The files are queued before the server is asked, so the answer is true even though the
    // upload then fails with 401.
    ASSERT_TRUE(wrongKey.upload({file}));
    ASSERT_TRUE(TrovikDiagnose::waitForUploads(kPatience));
    EXPECT_NE(log.text().find("failed: the server answered 401 the signature is wrong"),
              std::string::npos)
        << log.text();

    // Without the local authority the server's certificate is one that nobody vouches for.
    nlohmann::json services;
    // Each stream is a temporary that closes at the end of its statement, so the file is read
    // completely before it is opened again for writing, which empties it.
    std::ifstream(server.servicesFile()) >> services;
    services.erase("extra_ca_file");
    std::ofstream(server.servicesFile()) << services.dump();
    // Without the reload the settings would still hold the certificate file, and the second
    // diagnosis would reach the server.
    lumiaro::ServiceSettings::reload();
    const Diagnosis untrusting(folders.logs);
    ASSERT_TRUE(untrusting.upload({file}));
    ASSERT_TRUE(TrovikDiagnose::waitForUploads(kPatience));
    EXPECT_NE(log.text().find("failed: TLS with localhost:"), std::string::npos) << log.text();

    // Checked after both attempts, so neither the refused signature nor the failed TLS connection
    // left a file behind.
    EXPECT_TRUE(server.uploads().empty()) << server.uploads().dump();
}

TEST(TrovikDiagnose, QueuesNothingWithoutWhatItNeeds)
{
    // There is no DevServer here, and freshDiagnosis has removed services.json, which the last
    // step relies on.
    const KitLog log;
    const LoggerFolders folders("needs");
    const auto file = folders.logs / "qz_20250101_100000.ledra";
    writeFile(file, "line\n");
    const std::string path = file.string();
    const char* files[] = {path.c_str()};
    // Comes before the first init, as it is the step for a diagnosis that was not started.
    EXPECT_FALSE(TrovikDiagnose::uploadLogFiles(files, 1, kTag, nullptr, nullptr, nullptr));

    const std::wstring folder = folders.logs.wstring();
    const wchar_t* logFolders[] = {folder.c_str()};
    const auto init = [&](const wchar_t* appKey, int count, const wchar_t* key) {
        return TrovikDiagnose::initDiagnose(L"c3e91a7b52", appKey, L"com.corvane.vel.lumiaro",
                                            L"0.1.8.513", L"1.0.25.7.3", logFolders, count,
                                            folder.c_str(), key);
    };
    // An empty app key, a folder count of 0 and a malformed public key each stop the start. The
    // empty public key of the last call is accepted, and that call also shows that failed attempts
    // do not block a later one.
    EXPECT_FALSE(init(L"", 1, L""));
    EXPECT_FALSE(init(L"key", 0, L""));
    EXPECT_FALSE(init(L"key", 1, L"04abc"));
    ASSERT_TRUE(init(L"key", 1, L""));

    // With the diagnosis started and a count of 0, the empty list is the reason for the refusal.
    EXPECT_FALSE(TrovikDiagnose::uploadLogFiles(files, 0, kTag, nullptr, nullptr, nullptr));
    // No services.json: no address to send to.
    EXPECT_FALSE(TrovikDiagnose::uploadLogFiles(files, 1, kTag, nullptr, nullptr, nullptr));
    const std::string lines = log.text();
    EXPECT_NE(lines.find("log upload skipped: the diagnosis has not been started"),
              std::string::npos)
        << lines;
    EXPECT_NE(lines.find("log upload skipped: services.json was not found"), std::string::npos)
        << lines;
}

TEST(HttpsAddress, TakesOnlyHttpsAddressesWithAHost)
{
    const struct {
        const char* url;
        // Host, port, path and Host header, or nothing for an address that must be refused.
        std::optional<std::tuple<std::string, int, std::string, std::string>> parsed;
    } cases[] = {
        {"https://localhost:7443/trovik/v1/logs",
         {{"localhost", 7443, "/trovik/v1/logs", "localhost:7443"}}},
        {"https://diag.example/up?x=1#f", {{"diag.example", 443, "/up", "diag.example"}}},
        {"https://[::1]:8443", {{"::1", 8443, "/", "[::1]:8443"}}},
        {"http://localhost/logs", std::nullopt},
        {"https://user@host/logs", std::nullopt},
        {"https://:443/logs", std::nullopt},
        {"https://host:0/", std::nullopt},
        {"https://host:99999/", std::nullopt},
        {"https://host:44x/", std::nullopt},
    };
    for (const auto& [url, parsed] : cases) {
        SCOPED_TRACE(url);
        const auto address = Trovik::HttpsAddress::parse(url);
        ASSERT_EQ(address.has_value(), parsed.has_value());
        // A refused address has nothing to compare, and parsed is empty there, so it must not be
        // dereferenced below.
        if (!address)
            continue;
        const auto& [host, port, path, header] = *parsed;
        EXPECT_EQ(address->host, host);
        EXPECT_EQ(address->port, port);
        EXPECT_EQ(address->path, path);
        EXPECT_EQ(address->hostHeader(), header);
    }
}
