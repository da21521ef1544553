#include "Fixtures.h"

#include "TestPaths.h"
#include "sightkit/bundle/GrsdContainer.h"
#include "sightkit/bundle/ZipReader.h"

#include <gmock/gmock.h>

#define ZLIB_CONST
#include <zlib.h>

namespace grsdk::fixtures {
namespace {

class Bundle : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(parseAesKeyHex(packedKey(), &m_key, nullptr)); }

    /// The error, or the empty text.
    std::string decrypt(const std::string& container)
    {
        std::string error;
        decryptContainer(asBytes(container), m_key, &m_plaintext, &error);
        return error;
    }

    std::string unzip(const std::string& archive)
    {
        std::string error;
        UnzipMem(asBytes(archive), &m_files, &error);
        return error;
    }

    const std::string m_container = test::readFile(packedBundle("source/cs2.gcm")).value();
    SecureBytes m_key;
    SecureBytes m_plaintext;
    BundleFileMap m_files;
    LogLines m_log;
};

std::string patched(std::string bytes, std::size_t offset, std::string_view patch)
{
    return bytes.replace(offset, patch.size(), patch);
}

/// Raw deflate, as a ZIP entry holds it.
std::string deflated(const std::string& data)
{
    z_stream stream{};
    EXPECT_EQ(
        deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY),
        Z_OK);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<const Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

/// One deflated entry of `size` zero bytes, and `names` directory entries that all point at it.
std::string zipBomb(std::size_t size, int names)
{
    const std::string data = deflated(std::string(size, '\0'));
    const auto number = [](std::size_t value, int bytes) {
        std::string text;
        for (int i = 0; i < bytes; ++i)
            text += static_cast<char>(value >> 8 * i & 0xFF);
        return text;
    };
    const std::string sizes = number(data.size(), 4) + number(size, 4);
    const std::string body = "PK\x03\x04" + std::string(4, '\0') + number(8, 2)
                             + std::string(8, '\0') + sizes + number(1, 2) + number(0, 2) + "a"
                             + data;
    std::string directory;
    for (int i = 0; i < names; ++i) {
        const std::string name = "f" + std::to_string(i);
        directory += "PK\x01\x02" + std::string(6, '\0') + number(8, 2) + std::string(8, '\0')
                     + sizes + number(name.size(), 2) + std::string(12, '\0') + number(0, 4) + name;
    }
    return body + directory + "PK\x05\x06" + std::string(6, '\0') + number(names, 2)
           + number(directory.size(), 4) + number(body.size(), 4) + number(0, 2);
}

TEST_F(Bundle, ZipEntriesThatShareTheirBytesAreRefused)
{
    constexpr std::size_t kEntrySize = 4 << 20;
    EXPECT_EQ(unzip(zipBomb(kEntrySize, 1)), "");
    EXPECT_EQ(m_files.at("f0").size(), kEntrySize);

    EXPECT_EQ(unzip(zipBomb(kEntrySize, 24)), "zip entries overlap: f1");
    EXPECT_EQ(m_files.size(), 1);
}

TEST_F(Bundle, PackedPairOpensToTheFilesThatWentIn)
{
    const BundlePair bundles = openPackedBundles();
    EXPECT_EQ(bundles.manifest.versionKey(), "cs2:1.2");
    EXPECT_EQ(asText(bundles.common.at("adapters/dispatcher.py")),
              test::readFile(pythonSources() / "adapters/dispatcher.py"));
    EXPECT_THAT(m_container, testing::Not(testing::HasSubstr("MANIFEST")));
}

TEST_F(Bundle, KeyTextIsLenientAboutSpacingOnly)
{
    const std::string digits(62, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {"\r\n0x0F " + digits + "\t\n", ""},
        {"0" + digits, "AES-256 key must be 64 hex chars"},
        {"000" + digits, "AES-256 key must be 64 hex chars"},
        {"0g" + digits, "AES-256 key is not valid hex"},
        {"-1" + digits, "AES-256 key is not valid hex"},
    };
    for (const auto& [text, expected] : cases) {
        SecureBytes key;
        std::string error;
        EXPECT_EQ(parseAesKeyHex(text, &key, &error), expected.empty()) << text;
        EXPECT_EQ(error, expected);
        EXPECT_EQ(key, secure(expected.empty() ? "\x0F" + std::string(31, '\xAA') : ""));
    }
}

TEST_F(Bundle, DamagedContainersSayWhatIsWrongAndGiveNoPlaintext)
{
    EXPECT_EQ(decrypt(m_container.substr(0, 32)), "GCM container too small");
    EXPECT_EQ(decrypt(patched(m_container, 0, "X")), "GCM magic mismatch (not a GRSD container)");
    EXPECT_EQ(decrypt(patched(m_container, 4, "\x02")), "unsupported GCM container version");
    EXPECT_EQ(decrypt(m_container.substr(0, 33)),
              "AES-GCM decrypt failed (bad key or corrupt container)");
    forEachMutation(m_container, 1000,
                    [&](const auto& damaged) { EXPECT_NE(decrypt(damaged), ""); });
    EXPECT_TRUE(m_plaintext.empty());
}

TEST_F(Bundle, ZipNamesAreNormalisedAndTheLastOfANameWins)
{
    const std::string archive =
        storedZip({{"\\a\\b", "old"}, {"dir/", ""}, {"//a/b", "new"}}, std::string(65535, ' '));
    EXPECT_EQ(unzip(archive), "");
    EXPECT_EQ(m_files, (BundleFileMap{{"a/b", secure("new")}}));
    EXPECT_EQ(unzip(archive + ' '), "zip EOCD not found");
    EXPECT_EQ(unzip(storedZip({})), "");
    EXPECT_TRUE(m_files.empty());
}

TEST_F(Bundle, DamagedZipsNameTheFault)
{
    const std::string zip = storedZip({{"f", "data"}});
    const std::size_t entry = zip.find("PK\x01\x02");
    const std::string deflated = patched(zip, entry + 10, "\x08");
    const std::pair<std::string, const char*> cases[] = {
        {"PK", "zip too small"},
        {patched(zip, zip.size() - 6, "\xFF\xFF\xFF\xFF"), "zip central directory truncated"},
        {patched(zip, entry, "X"), "zip central directory entry corrupt"},
        {patched(zip, entry + 28, "\xFF"), "zip name truncated"},
        {patched(zip, 0, "X"), "zip local header corrupt: f"},
        {patched(zip, entry + 24, "\xFF"), "zip payload truncated: f"},
        {patched(zip, entry + 10, "\x0C"), "unsupported zip method: f"},
        {deflated, "zip inflate failed: f"},
        {patched(deflated, entry + 24, "\xFF\xFF\xFF\xFF"), "zip inflate failed: f"},
    };
    for (const auto& [archive, error] : cases)
        EXPECT_EQ(unzip(archive), error);
}

TEST_F(Bundle, MutatedZipsAreReadOrRefusedWithAReason)
{
    ASSERT_EQ(decrypt(m_container), "");
    for (const auto& zip :
         {std::string(asText(m_plaintext)), storedZip({{"a", "1"}, {"b", "22"}})}) {
        forEachMutation(zip, 5000, [&](const std::string& damaged) {
            std::string error;
            const bool read = UnzipMem(asBytes(damaged), &m_files, &error);
            EXPECT_EQ(read, error.empty());
        });
    }
}

TEST_F(Bundle, ManifestNeedsTwoNonEmptyStrings)
{
    const auto errorOf = [](const char* name, const char* text) {
        BundleManifest manifest;
        std::string error;
        readBundleManifest({{name, secure(text)}}, &manifest, &error);
        return error;
    };
    EXPECT_EQ(errorOf("manifest.json", "{}"), "game bundle missing MANIFEST.json");
    EXPECT_EQ(errorOf("MANIFEST.json", "[1]"), "MANIFEST.json is not valid JSON");
    EXPECT_EQ(errorOf("MANIFEST.json", R"({"game_id":"g","version":3})"),
              "MANIFEST.json missing game_id or version");
}

}
}
