#include "support/LogCapture.h"

#include "game/detect/GameCardData.h"
#include "game/detect/ProcessConfig.h"
#include "proto/e_common.pb.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::game::GameCardData;
using lumiaro::game::GameVideoSettings;
using nexo::qz::common::GameInfo;

GameInfo game(int id, const std::string& name, const std::string& operateData)
{
    GameInfo info;
    info.set_game_id(nexo::qz::common::GameID(id));
    info.set_game_name(name);
    info.set_operate_data(operateData);
    return info;
}

GameCardData card(const std::string& operateData)
{
    return GameCardData::fromGameInfo(game(5, "反恐精英2", operateData));
}

}

TEST(GameCard, KeepsOnlyTheIdAndNameWhenTheDataIsMissingOrNoObject)
{
    testing_support::LogCapture log;
    for (const char* data : {"", "[1, 2]", "{not json"}) {
        const GameCardData result = card(data);
        EXPECT_EQ(result.gameId, "5");
        EXPECT_EQ(result.displayName, "反恐精英2");
        EXPECT_TRUE(result.processNames.isEmpty());
        EXPECT_TRUE(result.launchers.isEmpty());
        EXPECT_EQ(result.video, GameVideoSettings{});
    }
    EXPECT_EQ(log.count("GameCardData: operate_data JSON 解析失败"), 2);
    // A document that parses but is no object carries the parser's own text.
    EXPECT_EQ(log.count("GameCardData: operate_data JSON 解析失败: no error occurred"), 1);
    EXPECT_EQ(GameVideoSettings{}, (GameVideoSettings{1280, 720, 1, 1000, 3000, 0}));
}

TEST(GameCard, ADisplayNameKeyReplacesTheGameNameEvenWhenEmpty)
{
    EXPECT_EQ(card(R"({"display_name": "CS2"})").displayName, "CS2");
    EXPECT_EQ(card(R"({"display_name": null})").displayName, "");
    EXPECT_EQ(card(R"({"name": "cs2"})").displayName, "反恐精英2");
}

TEST(GameCard, NameListsSkipNonTextWhileArgumentsKeepTheirPlaces)
{
    const GameCardData result = card(R"({
        "process_names": ["cs2.exe", "", 7, "csgo.exe"],
        "is_anti_cheat": 1,
        "login_launcher": {"arguments": ["-a", "", 7, "-b"], "registry_path": "HKCU\\X"},
        "launcher_config": "not an object"
    })");
    EXPECT_EQ(result.processNames, (QStringList{"cs2.exe", "csgo.exe"}));
    EXPECT_EQ(result.loginLauncherArguments, (QStringList{"-a", "", "", "-b"}));
    EXPECT_EQ(result.loginLauncherRegistryPath, "HKCU\\X");
    EXPECT_FALSE(result.isAntiCheat);
    EXPECT_TRUE(result.executableName.isEmpty());
}

TEST(GameCard, DropsALauncherThatCannotBeFound)
{
    testing_support::LogCapture log;
    const GameCardData result = card(R"({"launchers": [
        {"id": "only-relative", "relative_path": "a.exe"},
        {"id": "fallback", "relative_path": "a.exe", "fallback_paths": ["D:\\Games"]},
        {"id": "registry", "registry_path": "HKCU\\K", "registry_value": "V",
         "relative_path": "b.exe"},
        {"id": "process", "process_name": "c.exe"},
        {"process_name": "no-id.exe"},
        "not an object"
    ]})");
    QStringList ids;
    for (const auto& launcher : result.launchers)
        ids.append(launcher.id);
    EXPECT_EQ(ids, (QStringList{"fallback", "registry", "process"}));
    EXPECT_EQ(log.count("丢弃无可用探测源的 launcher, id=only-relative"), 1);
    EXPECT_EQ(log.count("gameId=5 解析到 3 个启动器"), 1);
}

TEST(GameCard, ReadsLinkedLaunchersAndExtraProgramsOfALauncher)
{
    const GameCardData result = card(R"({"launchers": [{
        "id": "steam", "process_name": "steam.exe",
        "link_launchers": ["plain.exe", {"executable_name": "obj.exe",
                           "entrance_list": ["a", "", 3]}, 5, ""],
        "additional_executables": [{"relative_path": "helper.exe", "arguments": ["", "-x"]},
                                   {"process_name": "no-path.exe"}]
    }]})");
    ASSERT_EQ(result.launchers.size(), 1);
    const auto& launcher = result.launchers.front();
    ASSERT_EQ(launcher.linkLaunchers.size(), 2);
    EXPECT_EQ(launcher.linkLaunchers[0].executableName, "plain.exe");
    EXPECT_TRUE(launcher.linkLaunchers[0].entranceList.isEmpty());
    EXPECT_EQ(launcher.linkLaunchers[1].executableName, "obj.exe");
    EXPECT_EQ(launcher.linkLaunchers[1].entranceList, (QStringList{"a"}));
    ASSERT_EQ(launcher.additionalExecutables.size(), 1);
    EXPECT_EQ(launcher.additionalExecutables[0].arguments, (QStringList{"", "-x"}));
}

TEST(GameCard, VideoTakesOnlyWholeNumbersInRange)
{
    const struct {
        const char* video;
        GameVideoSettings expected;
    } cases[] = {
        {R"({})", {}},
        {R"({"target_fps": 2.5, "target_width": 1920})", {1920, 720, 1, 1000, 3000, 0}},
        {R"({"end_ms": 5000000000, "begin_ms": "10", "target_height": 1080})",
         {1280, 1080, 1, 1000, 3000, 0}},
        {R"({"sample_interval_ms": 500, "end_ms": -2})", {1280, 720, 1, 500, 3000, -2}},
    };
    for (const auto& [video, expected] : cases)
        EXPECT_EQ(card(std::string(R"({"video": )") + video + "}").video, expected) << video;
}

TEST(GameCard, CarriesItsRecognitionAndLoginLauncherIntoTheProcessConfiguration)
{
    const GameCardData source = card(R"({
        "name": "cs2", "process_names": ["cs2.exe"], "window_titles": ["Counter-Strike 2"],
        "window_classes": ["SDL_app"], "is_anti_cheat": true,
        "login_launcher": {"relative_path": "steam.exe", "arguments": ["-applaunch", "730"]},
        "video": {"target_fps": 3}
    })");
    const auto info = source.toProcessGameInfo();
    EXPECT_EQ(info.gameId, 5);
    EXPECT_EQ(info.name, "cs2");
    EXPECT_EQ(info.displayName, "反恐精英2");
    EXPECT_EQ(info.processNames, (QList<QByteArray>{"cs2.exe"}));
    EXPECT_EQ(info.windowTitles, (QList<QByteArray>{"Counter-Strike 2"}));
    EXPECT_EQ(info.windowClasses, (QList<QByteArray>{"SDL_app"}));
    EXPECT_TRUE(info.isAntiCheat);
    EXPECT_EQ(info.loginLauncherRelativePath, "steam.exe");
    EXPECT_EQ(info.loginLauncherArguments, (QList<QByteArray>{"-applaunch", "730"}));
    EXPECT_EQ(info.video.targetFps, 3);

    GameCardData named = source;
    named.gameId = "not a number";
    EXPECT_EQ(named.toProcessGameInfo().gameId, 0);
}
