#include "platform/Folders.h"
#include "sdk/pharox/Events.h"
#include "sdk/pharox/PharoxClient.h"
#include "support/BetweenTests.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using nlohmann::json;

namespace {

// Each case starts as a new installation would, with no journal and no device id.
const test::BetweenTests freshKit{[] {
    PharoxClient::ResetSDK();
    std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
}};

PharoxConfig programConfig()
{
    return {"QZ7TRM3HAPLE9V8D", 1, "", true, 10000, 1000, "", true};
}

// The journal after the kit has written everything.
std::vector<json> journal()
{
    const std::string path = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    std::vector<json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(json::parse(line));
    return lines;
}

}

TEST(EventCode, JoinsTheNamesThatAreNotEmpty)
{
    const struct {
        const char* name;
        const char* pgid;
        const char* eid;
        const char* code;
    } cases[] = {
        {"pgin", "bot_chat_page", "", "pgin#bot_chat_page"},
        {"click", "bot_chat_page", "function_btn", "click#bot_chat_page#function_btn"},
        {"appin", "", "app", "appin#app"},
        {"click", "", "", "click"},
        {"click", nullptr, nullptr, "click"},
        {nullptr, "setting_page", "logout", "#setting_page#logout"},
    };
    for (const auto& [name, pgid, eid, code] : cases)
        EXPECT_EQ(buildEventCode(name, pgid, eid), code);
}

TEST(EventIds, NameEveryRowAndNothingBeyond)
{
    EXPECT_EQ(pageIdTable().size(), 24u);
    EXPECT_EQ(elementIdTable().size(), 111u);
    EXPECT_EQ(reportParamKeyTable().size(), 60u);
    EXPECT_EQ(hotLaunchTriggerTable().size(), 9u);
    for (auto table : {pageIdTable(), elementIdTable(), reportParamKeyTable()}) {
        for (std::size_t row = 0; row < table.size(); ++row) {
            EXPECT_EQ(table[row].id, std::int32_t(row));
            EXPECT_EQ(*table[row].name == '\0', row == 0) << row;
        }
    }
    EXPECT_STREQ(pageName(PageId::EmailWindow), "email_window");
    EXPECT_STREQ(pageName(PageId(24)), "");
    EXPECT_STREQ(elementName(ElementId::SpaceContniueBtn), "space_Contniue_btn");
    EXPECT_STREQ(elementName(ElementId::CancelBtn), "cancel_btn");
    EXPECT_STREQ(elementName(ElementId(111)), "");
    EXPECT_STREQ(elementName(ElementId(-1)), "");
    EXPECT_STREQ(paramKeyName(ReportParamKey::PageSession), "page_session");
    EXPECT_STREQ(paramKeyName(ReportParamKey::GameSessionid), "game_sessionid");
    EXPECT_STREQ(paramKeyName(ReportParamKey::Trigger), "trigger");
    EXPECT_STREQ(paramKeyName(ReportParamKey::InstalledGames), "installed_games");
    EXPECT_STREQ(hotLaunchTriggerName(HotLaunchTrigger::WindowRestore), "window_restore");
    EXPECT_STREQ(hotLaunchTriggerName(HotLaunchTrigger(9)), "");
}

TEST(Events, EachReportSetsItsCodeAndStandardParameters)
{
    PharoxClient::InitSDK(programConfig());
    reportClick(ElementId::ChatLikeBtn, PageId::BotChatPage, "s1", {{"eid", "mine"}, {"k", "v"}});
    reportPageIn(PageId::None, "");
    reportPageOut(PageId(24), "s2");
    reportExpose(ElementId(111), PageId::HomePage, "");
    reportAppIn();
    reportAppInHot(HotLaunchTrigger::Unknown, {{"trigger", "caller's"}});
    reportAppOut({{"exit_type", "crash"}});
    reportGameStart("");
    reportGameIn("g1");
    reportGameOut("g1");
    reportLaunchPayment(PageId::SubscriptionPage, {{"event_code", "forged"}});
    reportPharoxEvent("move", "floating_state", "floating_ball", {});

    const std::vector<json> lines = journal();
    const struct {
        const char* code;
        json params;
    } expected[] = {
        {"click#bot_chat_page#chat_like_btn",
         {{"eid", "chat_like_btn"},
          {"event_code", "click#bot_chat_page#chat_like_btn"},
          {"event_name", "click"},
          {"k", "v"},
          {"page_session", "s1"},
          {"pgid", "bot_chat_page"}}},
        {"pgin", {{"eid", ""}, {"event_code", "pgin"}, {"event_name", "pgin"}, {"pgid", ""}}},
        {"pgout",
         {{"eid", ""},
          {"event_code", "pgout"},
          {"event_name", "pgout"},
          {"page_session", "s2"},
          {"pgid", ""}}},
        {"expose#home_page",
         {{"eid", ""},
          {"event_code", "expose#home_page"},
          {"event_name", "expose"},
          {"pgid", "home_page"}}},
        {"appin#app",
         {{"eid", "app"}, {"event_code", "appin#app"}, {"event_name", "appin"}, {"pgid", ""}}},
        {"appin_hot#app",
         {{"eid", "app"},
          {"event_code", "appin_hot#app"},
          {"event_name", "appin_hot"},
          {"pgid", ""},
          {"trigger", "unknown"}}},
        {"appout#app",
         {{"eid", "app"},
          {"event_code", "appout#app"},
          {"event_name", "appout"},
          {"exit_type", "crash"},
          {"pgid", ""}}},
        {"gamestart#game",
         {{"eid", "game"},
          {"event_code", "gamestart#game"},
          {"event_name", "gamestart"},
          {"pgid", ""}}},
        {"gamein#game",
         {{"eid", "game"},
          {"event_code", "gamein#game"},
          {"event_name", "gamein"},
          {"game_sessionid", "g1"},
          {"pgid", ""}}},
        {"gameout#game",
         {{"eid", "game"},
          {"event_code", "gameout#game"},
          {"event_name", "gameout"},
          {"game_sessionid", "g1"},
          {"pgid", ""}}},
        {"launch_payment#subscription_page",
         {{"eid", ""},
          {"event_code", "launch_payment#subscription_page"},
          {"event_name", "launch_payment"},
          {"pgid", "subscription_page"}}},
        {"move#floating_state#floating_ball",
         {{"eid", "floating_ball"},
          {"event_code", "move#floating_state#floating_ball"},
          {"event_name", "move"},
          {"pgid", "floating_state"}}},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]["event_code"], expected[i].code);
        EXPECT_EQ(lines[i]["params"], expected[i].params) << expected[i].code;
        EXPECT_EQ(lines[i]["priority"], 0);
        EXPECT_EQ(lines[i]["extra"], "");
        EXPECT_EQ(lines[i]["seq"], i + 1);
    }
}

TEST(PharoxClient, AsksTheGettersForEveryEventAndKeepsTheCommonParameters)
{
    PharoxClient::InitSDK(programConfig());
    PharoxClient::set_common_params({{"app_version", "0.1.8.513"}, {"A23", "100100100"}});
    std::atomic<int> calls{0};
    PharoxClient::set_common_param_getters({
        {"userid", [&] { return "user" + std::to_string(++calls); }},
        {"entrance_id", [] { return std::string("tray_menu"); }},
        {"A1", []() -> std::string { throw std::runtime_error("session gone"); }},
    });
    reportAppIn();
    reportAppOut();

    const std::vector<json> lines = journal();
    ASSERT_EQ(lines.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i]["common"], json({{"A1", ""},
                                            {"A23", "100100100"},
                                            {"app_version", "0.1.8.513"},
                                            {"entrance_id", "tray_menu"},
                                            {"userid", "user" + std::to_string(i + 1)}}));
        EXPECT_EQ(lines[i]["app_key"], "QZ7TRM3HAPLE9V8D");
        EXPECT_EQ(lines[i]["device_id"], PharoxClient::PharoxDeviceId());
    }
}

TEST(PharoxClient, KeepsEventsFromBeforeItsStartAndDropsThoseAfterItsEnd)
{
    EXPECT_FALSE(PharoxClient::IsInitSdkFinish());
    EXPECT_EQ(PharoxClient::PharoxDeviceId(), "");
    reportAppIn({{"when", "early"}});
    PharoxClient::InitSDK(programConfig());
    EXPECT_TRUE(PharoxClient::IsInitSdkFinish());
    reportAppOut({{"when", "running"}});
    const std::string path = PharoxClient::JournalPath();
    PharoxClient::UninitSDK();
    EXPECT_FALSE(PharoxClient::IsInitSdkFinish());
    reportAppOut({{"when", "late"}});
    PharoxClient::UninitSDK();

    std::ifstream in(path);
    std::vector<std::string> whens;
    for (std::string line; std::getline(in, line);)
        whens.push_back(json::parse(line)["params"]["when"]);
    EXPECT_EQ(whens, (std::vector<std::string>{"early", "running"}));
}

TEST(PharoxClient, RefusesAnUnusableConfiguration)
{
    const struct {
        const char* what;
        PharoxConfig config;
    } cases[] = {
        {"no app key", {"", 1, "", true, 10000, 1000, "", true}},
        {"unknown journal version", {"KEY", 2, "", true, 10000, 1000, "", true}},
        {"data folder is a file", {"KEY", 1, "/dev/null", true, 10000, 1000, "", true}},
    };
    for (const auto& [what, config] : cases) {
        PharoxClient::InitSDK(config);
        EXPECT_FALSE(PharoxClient::IsInitSdkFinish()) << what;
    }
}

TEST(PharoxClient, KeepsItsDeviceIdAcrossRunsUnlessTheHostGivesOne)
{
    PharoxClient::InitSDK(programConfig());
    const std::string first = PharoxClient::PharoxDeviceId();
    PharoxClient::UninitSDK();
    EXPECT_EQ(first.size(), 36u);
    PharoxClient::InitSDK(programConfig());
    EXPECT_EQ(PharoxClient::PharoxDeviceId(), first);
    PharoxClient::UninitSDK();

    PharoxConfig hosted = programConfig();
    hosted.deviceId = "host-device";
    PharoxClient::InitSDK(hosted);
    EXPECT_EQ(PharoxClient::PharoxDeviceId(), "host-device");
    PharoxClient::UninitSDK();
}

TEST(PharoxClient, WritesOnTheReportingThreadAndRotatesAFullJournal)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "own";
    PharoxConfig config{"KEY", 1, folder.string(), false, 3, 1000, "", false};
    PharoxClient::InitSDK(config);
    for (int i = 0; i < 5; ++i) {
        reportAppIn({{"n", std::to_string(i)}});
        if (i == 0) {
            // Written before Report returns, without any flush.
            std::ifstream in(folder / "events.jsonl");
            std::string line;
            ASSERT_TRUE(std::getline(in, line));
        }
    }
    PharoxClient::UninitSDK();
    const auto count = [](const std::filesystem::path& path) {
        std::ifstream in(path);
        int lines = 0;
        for (std::string line; std::getline(in, line);)
            ++lines;
        return lines;
    };
    EXPECT_EQ(count(folder / "events.1.jsonl"), 3);
    EXPECT_EQ(count(folder / "events.jsonl"), 2);
    EXPECT_FALSE(std::filesystem::exists(folder / "device_id"));
}

namespace {

/// A journal whose last line a kill cut short: the next run's events stay lines of their own.
TEST(PharoxClient, AJournalCutShortByAKillKeepsTheNextEventsWhole)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "cut";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "events.jsonl", std::ios::binary) << "{\"seq\":1}\n{\"seq\":2,\"ev";
    PharoxClient::InitSDK({"KEY", 1, folder.string(), false, 10000, 1000, "", false});
    reportAppIn({});
    PharoxClient::UninitSDK();

    std::ifstream in(folder / "events.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "{\"seq\":2,\"ev");
    EXPECT_EQ(json::parse(lines[2]).at("event_code").get<std::string>(), "appin#app");
}

}
