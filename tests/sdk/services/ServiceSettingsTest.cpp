#include "sdk/services/ServiceSettings.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "sdk/services/AppFolders.h"
#include "support/BetweenTests.h"
#include "support/TestFolders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using lumiaro::ServiceSettings;

namespace {

/// As the local server writes it, with a few values of other kinds.
constexpr char kServices[] = R"({
    "extra_ca_file": "tls/ca.pem",
    "environments": {
        "production": {"gateway": "https://localhost:7443", "delivery": "https://localhost:7443"},
        "test": {"gateway": "https://localhost:8443"}
    },
    "sign_in": {"yq": {"page": "https://localhost:7443/oauth/authorize", "client_id": "436517905"}},
    "delivery": {"app_id": "dispra-local", "app_key": "k3y", "publisher_key": ""},
    "analytics": {"app_key": "local", "batch": 20, "enabled": true, "hosts": ["a", "b"]}
})";

fs::path settingsFile()
{
    return lumiaro::appConfigFolder() / ServiceSettings::kFileName;
}

// Each case starts without the settings file that an earlier one wrote, as a new process does.
const test::BetweenTests freshSettings{[] {
    std::error_code ignored;
    fs::remove(settingsFile(), ignored);
}};

void putSettings(const fs::path& file, std::string_view contents)
{
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(platform::replaceFileContents(file, contents));
}

fs::path scratchFile(const char* folder)
{
    return testing_support::privateRoot() / folder / ServiceSettings::kFileName;
}

}

TEST(ServiceSettings, SettingsAreFoundByTheirPathOfNames)
{
    putSettings(settingsFile(), kServices);
    ServiceSettings::reload();
    const auto settings = ServiceSettings::current();
    EXPECT_EQ(settings->problem(), "");
    EXPECT_EQ(settings->source(), settingsFile());

    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"environments/test/gateway", "https://localhost:8443"},
        {"environments/production/delivery", "https://localhost:7443"},
        {"sign_in/yq/client_id", "436517905"},
        {"delivery/app_id", "dispra-local"},
        {"analytics/batch", "20"},
        {"analytics/enabled", "true"},
        {"analytics/hosts", ""},
        {"environments/test", ""},
        {"environments/gray/gateway", ""},
        {"delivery/app_id/more", ""},
        {"Delivery/App_Id", ""},
        {"", ""},
    };
    for (const auto& [path, text] : cases)
        EXPECT_EQ(settings->text(path), text) << path;
}

TEST(ServiceSettings, AFileIsTakenFromTheFolderOfTheSettings)
{
    putSettings(settingsFile(), R"({"extra_ca_file": "tls/ca.pem", "other": "/etc/ca.pem"})");
    ServiceSettings::reload();
    const auto settings = ServiceSettings::current();
    EXPECT_EQ(settings->file("extra_ca_file"), lumiaro::appConfigFolder() / "tls/ca.pem");
    EXPECT_EQ(settings->file("other"), "/etc/ca.pem");
    EXPECT_EQ(settings->file("absent"), fs::path());
}

TEST(ServiceSettings, WithoutTheFileTheProblemNamesItAndWhereItWasLookedFor)
{
    // The cases before this one wrote the file into the same folders.
    std::error_code ignored;
    fs::remove(settingsFile(), ignored);
    ServiceSettings::reload();
    const auto settings = ServiceSettings::current();
    EXPECT_EQ(settings->text("delivery/app_id"), "");
    EXPECT_EQ(settings->source(), fs::path());

    const std::string& problem = settings->problem();
    EXPECT_NE(problem.find("services.json was not found"), std::string::npos) << problem;
    for (const fs::path& place : ServiceSettings::searchPlaces())
        EXPECT_NE(problem.find(place.string()), std::string::npos) << problem;
    EXPECT_EQ(settings->whatIsMissing({"delivery/app_id"}), problem);
}

/// A value `depth` groups down, each group named "g".
std::string nested(int depth)
{
    std::string text;
    for (int level = 0; level < depth; ++level)
        text += R"({"g":)";
    text += R"("deepest")";
    return text + std::string(depth, '}');
}

TEST(ServiceSettings, ABrokenFileIsNamedWithWhatIsWrongWithIt)
{
    const struct {
        std::string contents;
        const char* why;
    } cases[] = {
        {R"({"delivery": {"app_id": )", "it is not valid JSON (byte 25)"},
        {"", "it is not valid JSON (byte 1)"},
        {R"(["delivery"])", "it holds no JSON object"},
        {nested(30'000), "it nests groups more than 32 deep"},
        {nested(33), "it nests groups more than 32 deep"},
        {R"({"padding": ")" + std::string(1024 * 1024, ' ') + R"("})", "it is larger than 1 MB"},
    };
    for (const auto& [contents, why] : cases) {
        putSettings(settingsFile(), contents);
        const auto settings = ServiceSettings::readFirst(ServiceSettings::searchPlaces());
        EXPECT_EQ(settings->problem(), "services.json at " + settingsFile().string()
                                           + " cannot be used, so the program knows no server, "
                                             "client id or key: "
                                           + why + ".");
        EXPECT_EQ(settings->source(), fs::path());
        EXPECT_EQ(settings->text("padding"), "");
    }
    // As deep as a settings file may go, the innermost value is still found.
    putSettings(settingsFile(), nested(32));
    std::string deepest = "g";
    for (int level = 1; level < 32; ++level)
        deepest += "/g";
    EXPECT_EQ(ServiceSettings::readFirst(ServiceSettings::searchPlaces())->text(deepest),
              "deepest");
}

TEST(ServiceSettings, APipeInPlaceOfTheFileIsNamedAndNotWaitedOn)
{
    fs::create_directories(settingsFile().parent_path());
    ASSERT_EQ(::mkfifo(settingsFile().c_str(), 0600), 0);
    const auto settings = ServiceSettings::readFirst(ServiceSettings::searchPlaces());
    EXPECT_EQ(settings->problem(), "services.json at " + settingsFile().string()
                                       + " cannot be used, so the program knows no server, "
                                         "client id or key: it is no regular file.");
}

TEST(ServiceSettings, TheConfigurationFolderComesBeforeTheProgramFolder)
{
    EXPECT_EQ(ServiceSettings::searchPlaces(),
              (std::vector<fs::path>{settingsFile(), platform::programFolder() / "services.json"}));

    const fs::path config = scratchFile("config-folder");
    const fs::path beside = scratchFile("program-folder");
    putSettings(beside, R"({"delivery": {"app_id": "beside"}})");
    const fs::path places[] = {config, beside};
    EXPECT_EQ(ServiceSettings::readFirst(places)->text("delivery/app_id"), "beside");
    putSettings(config, R"({"delivery": {"app_id": "config"}})");
    EXPECT_EQ(ServiceSettings::readFirst(places)->text("delivery/app_id"), "config");
    EXPECT_EQ(ServiceSettings::readFirst(places)->source(), config);
}

TEST(ServiceSettings, ReloadChangesWhatComesNextButNotWhatWasHandedOut)
{
    putSettings(settingsFile(), R"({"sites": {"product": "https://127.0.0.1:1"}})");
    ServiceSettings::reload();
    const auto before = ServiceSettings::current();
    putSettings(settingsFile(), R"({"sites": {"product": "https://127.0.0.1:2"}})");
    EXPECT_EQ(ServiceSettings::current()->text("sites/product"), "https://127.0.0.1:1");

    ServiceSettings::reload();
    EXPECT_EQ(ServiceSettings::current()->text("sites/product"), "https://127.0.0.1:2");
    EXPECT_EQ(before->text("sites/product"), "https://127.0.0.1:1");
}

TEST(ServiceSettings, WhatIsMissingNamesTheSettingsThatHaveNoValue)
{
    putSettings(settingsFile(), kServices);
    const auto settings = ServiceSettings::readFirst(ServiceSettings::searchPlaces());
    EXPECT_EQ(settings->whatIsMissing({"delivery/app_id", "delivery/app_key"}), "");
    EXPECT_EQ(settings->whatIsMissing({"delivery/app_id", "delivery/publisher_key", "sites/rules"}),
              "services.json at " + settingsFile().string()
                  + " has no delivery/publisher_key, sites/rules.");
}

TEST(ServiceSettings, ANamedFileIsReadOnlyWhenItIsARegularFileWithinItsLimit)
{
    constexpr std::size_t kLimit = 1024 * 1024;
    const fs::path folder = settingsFile().parent_path();
    fs::create_directories(folder);
    ASSERT_TRUE(platform::replaceFileContents(folder / "ca.pem", "PEM"));
    ASSERT_TRUE(platform::replaceFileContents(folder / "long.pem", std::string(kLimit + 1, 'x')));
    ASSERT_EQ(::mkfifo((folder / "pipe.pem").c_str(), 0600), 0);

    const struct {
        std::string named;
        std::string text;
        std::string why;
    } cases[] = {
        {"ca.pem", "PEM", ""},
        {"/dev/zero", "", "/dev/zero, but it is no regular file"},
        {"pipe.pem", "", (folder / "pipe.pem").string() + ", but it is no regular file"},
        {"long.pem", "", (folder / "long.pem").string() + ", but it is larger than 1 MB"},
        {"absent.pem", "", (folder / "absent.pem").string() + ", but it cannot be read"},
    };
    for (const auto& [named, text, why] : cases) {
        putSettings(settingsFile(), R"({"extra_ca_file": ")" + named + R"("})");
        const auto read = ServiceSettings::readFirst(ServiceSettings::searchPlaces())
                              ->fileText("extra_ca_file", kLimit);
        EXPECT_EQ(read.text, text) << named;
        EXPECT_EQ(read.problem, why.empty() ? "" : "extra_ca_file names " + why) << named;
    }
    putSettings(settingsFile(), "{}");
    const auto none = ServiceSettings::readFirst(ServiceSettings::searchPlaces())
                          ->fileText("extra_ca_file", kLimit);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.problem, "");
}
