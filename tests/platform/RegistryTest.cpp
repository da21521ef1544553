#include "platform/Registry.h"
#include "Processes.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace registry = platform::registry;

namespace {

constexpr char kProduct[] = "Software\\Corvane\\Lumiaro";

fs::path registryFile()
{
    return platform::roamingAppDataFolder() / "lumiaro" / "registry.json";
}

}

TEST(Registry, ValuesAreFoundWhateverTheCaseOfTheirNames)
{
    EXPECT_EQ(registry::read(kProduct, "ChannelId"), std::nullopt);
    ASSERT_TRUE(registry::write(kProduct, "ChannelId", "100100100"));
    ASSERT_TRUE(registry::write(kProduct, "", "默认值"));

    EXPECT_EQ(registry::read("SOFTWARE\\corvane\\LUMIARO", "channelid"), "100100100");
    EXPECT_EQ(registry::read(kProduct, ""), "默认值");
    EXPECT_EQ(registry::read(kProduct, "Version"), std::nullopt);
    EXPECT_EQ(registry::read("Software\\Corvane", "ChannelId"), std::nullopt);

    // Writing under another case changes the one value rather than adding a second.
    ASSERT_TRUE(registry::write("software\\corvane\\lumiaro", "CHANNELID", "7"));
    EXPECT_EQ(registry::read(kProduct, "ChannelId"), "7");
    ASSERT_TRUE(registry::remove(kProduct, "channelId"));
    EXPECT_EQ(registry::read(kProduct, "ChannelId"), std::nullopt);
    EXPECT_TRUE(registry::remove(kProduct, "ChannelId"));
    EXPECT_TRUE(registry::remove("Software\\Nobody", "x"));
    EXPECT_EQ(registry::read(kProduct, ""), "默认值");
}

TEST(Registry, AKeyIsThereWithAValueOrAKeyBelowIt)
{
    // A key of this run's own: a removed value leaves its key behind.
    const std::string keys = "Software\\Corvane\\Keys" + std::to_string(::getpid());
    EXPECT_FALSE(registry::exists(keys));
    ASSERT_TRUE(registry::write(keys + "\\Below", "Path", "C:\\x"));
    EXPECT_TRUE(registry::exists(keys + "\\BELOW"));
    EXPECT_TRUE(registry::exists(keys));
    EXPECT_FALSE(registry::exists(keys.substr(0, keys.size() - 1)));
    EXPECT_FALSE(registry::exists(keys + "\\Below\\Deeper"));
}

TEST(Registry, LivesInOneFileOfTheUsersConfiguration)
{
    ASSERT_TRUE(registry::write(kProduct, "LastRunVersion", "0.1.8.513"));
    const auto text = platform::readFile(registryFile());
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("\"LastRunVersion\": \"0.1.8.513\""), std::string::npos) << *text;
    EXPECT_EQ(registry::read(kProduct, "LastRunVersion"), "0.1.8.513");
}

TEST(Registry, WritersInManyProcessesLoseNoValue)
{
    constexpr int kProcesses = 6;
    constexpr int kValuesEach = 15;
    const auto name = [](int process, int value) {
        return "p" + std::to_string(process) + "v" + std::to_string(value);
    };
    std::vector<std::unique_ptr<test::Child>> writers;
    for (int process = 0; process < kProcesses; ++process) {
        writers.push_back(std::make_unique<test::Child>([&, process] {
            for (int value = 0; value < kValuesEach; ++value) {
                if (!registry::write(kProduct, name(process, value), std::to_string(value)))
                    return 1;
            }
            return 0;
        }));
    }
    for (auto& writer : writers)
        EXPECT_EQ(writer->wait(), 0);
    for (int process = 0; process < kProcesses; ++process) {
        for (int value = 0; value < kValuesEach; ++value)
            EXPECT_EQ(registry::read(kProduct, name(process, value)), std::to_string(value));
    }
}

TEST(Registry, ADamagedFileIsSetAsideRatherThanOverwritten)
{
    fs::create_directories(registryFile().parent_path());
    const std::string damaged = "{\"Software\\\\Corvane\\\\Lumiaro\": {\"Version\": ";
    ASSERT_TRUE(platform::replaceFileContents(registryFile(), damaged));

    EXPECT_EQ(registry::read(kProduct, "Version"), std::nullopt);
    ASSERT_TRUE(registry::write(kProduct, "Version", "0.1.8"));
    EXPECT_EQ(registry::read(kProduct, "Version"), "0.1.8");
    EXPECT_EQ(platform::readFile(fs::path(registryFile()).concat(".damaged")), damaged);
}

TEST(Registry, AValueThatIsNoTextReadsAsAbsentAndCanBeReplaced)
{
    fs::create_directories(registryFile().parent_path());
    ASSERT_TRUE(platform::replaceFileContents(
        registryFile(),
        R"({"Software\\Corvane\\Lumiaro": {"ChannelId": 12345}, "Software\\X": 1})"));
    EXPECT_EQ(registry::read(kProduct, "ChannelId"), std::nullopt);
    EXPECT_EQ(registry::read("Software\\X", "y"), std::nullopt);
    ASSERT_TRUE(registry::write("Software\\X", "y", "z"));
    EXPECT_EQ(registry::read("Software\\X", "y"), "z");
}

TEST(Registry, ListsTheKeysDirectlyBelowAKeyOnceEach)
{
    const std::string uninstall = "HKEY_LOCAL_MACHINE\\Software\\Uninstall";
    ASSERT_TRUE(registry::write(uninstall + "\\Steam App 730", "DisplayName", "CS2"));
    ASSERT_TRUE(registry::write(uninstall + "\\PBZ\\Parts", "Path", "D:\\PBZ"));
    ASSERT_TRUE(registry::write(uninstall + "\\pbz", "DisplayName", "影之刃零"));
    ASSERT_TRUE(registry::write(uninstall + "Other", "DisplayName", "x"));
    EXPECT_EQ(registry::subKeys("hkey_local_machine\\software\\uninstall"),
              (std::vector<std::string>{"Steam App 730", "PBZ"}));
    EXPECT_TRUE(registry::subKeys("Software\\Nowhere").empty());
}
