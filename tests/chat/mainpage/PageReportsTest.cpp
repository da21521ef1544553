/*
 * Checks what PageReports writes to the analytics journal when the chat page is shown and when the
 * speaker switch turns. A Room supplies the agent cache, the volume services and the page widget,
 * while CueRecorder stands in for the cue service through the maker passed to PageReports. Each
 * test opens an AnalyticsJournal before it triggers anything, then compares the recorded events in
 * order.
 */
#include "float/AnalyticsJournal.h"

#include "account/AgentInfoManager.h"
#include "audio/playback/AudioCueService.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/PageReports.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/ProcessConfig.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using lumiaro::chatpage::PageReports;

namespace {

/// Hears the cues in place of the speakers.
struct CueRecorder : lumiaro::IAudioCueService {
    void play(const QString& cue) override { played.push_back(cue.toStdString()); }
    void stop(const QString&) override {}
    bool isPlaying(const QString&) const override { return false; }

    std::vector<std::string> played;
    int made = 0;
    // The page the maker was called with, kept so a test can check which widget the service was
    // made for.
    QWidget* owner = nullptr;

    PageReports::CueServiceMaker maker()
    {
        // Hands out the recorder itself, which the Room owns as a member, so whoever receives the
        // pointer must not delete it.
        return [this](QWidget* page) -> lumiaro::IAudioCueService* {
            ++made;
            owner = page;
            return this;
        };
    }
};

struct Room {
    Room()
    {
        // The agent must be in the cache before PageReports looks it up; the bot_name expected in
        // the reports comes from here.
        nexo::qz::common::AgentInfo agent;
        agent.set_agent_id("agent-reports");
        agent.set_name("澜屿");
        room.agents().updateCache(agent);
    }

    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    // Declared after play and the two volume services because its constructor takes them by
    // reference, and members are built in declaration order.
    lumiaro::ChatRoomViewModel room{nullptr, play, callVolume, globalVolume, nullptr};
    QWidget page;
    CueRecorder cues;
};

}

TEST(ChatPageReports, ThePageShowsWithItsFunctionButtonsAndEachKnownGameAndEachCarriesTheCharacter)
{
    using Shown = std::vector<std::pair<std::string, std::string>>;
    // Pairs of event code and identifying parameter, in the order they must be reported. The
    // page's own event has no item, so its second half is empty.
    const Shown page = {
        {"expose#bot_chat_page", ""},
        {"expose#bot_chat_page#function_btn", "1"},
        {"expose#bot_chat_page#function_btn", "2"},
        {"expose#bot_chat_page#function_btn", "3"},
    };
    const auto known = [](qint32 id) {
        lumiaro::game::ProcessGameInfo game;
        game.gameId = id;
        game.processNames = {"game" + QByteArray::number(id)};
        return game;
    };
    const struct {
        const char* name;
        QList<lumiaro::game::ProcessGameInfo> games;
        Shown gamesShown;
    } cases[] = {
        {"no known game", {}, {}},
        {"known games, in the list's order",
         {known(10093), known(7), known(2100)},
         {{"expose#bot_chat_page#game_btn", "10093"},
          {"expose#bot_chat_page#game_btn", "7"},
          {"expose#bot_chat_page#game_btn", "2100"}}},
    };
    for (const auto& c : cases) {
        // The game list lives outside the Room, so each case sets it before the page is exposed,
        // and the test empties it at the end.
        lumiaro::game::SetGameList(c.games);
        float_tests::AnalyticsJournal journal;
        Room r;
        PageReports reports(&r.page, r.room.agents(), QStringLiteral("agent-reports"));
        EXPECT_EQ(reports.params(),
                  (ReportParams{{"bot_id", "agent-reports"}, {"bot_name", "澜屿"}}));
        reports.exposePage();

        Shown shown;
        for (const auto& event : journal.events()) {
            // Game buttons are identified by game_id and the others by item_id: a code ending in
            // "#game_btn" gives "10093", a function button gives "2".
            const bool game = event.code.ends_with("#game_btn");
            shown.emplace_back(event.code, event.param(game ? "game_id" : "item_id"));
            EXPECT_EQ(event.param("bot_id"), "agent-reports") << c.name;
            EXPECT_EQ(event.param("bot_name"), "澜屿") << c.name;
        }
        Shown expected = page;
        expected.insert(expected.end(), c.gamesShown.begin(), c.gamesShown.end());
        EXPECT_EQ(shown, expected) << c.name;
    }
    lumiaro::game::SetGameList({});
}

TEST(ChatPageReports, EachTurnOfTheSpeakerSwitchIsReportedOnceFollowedWithTheCharacter)
{
    float_tests::AnalyticsJournal journal;
    Room r;
    PageReports reports(&r.page, r.room.agents(), QStringLiteral("agent-reports"), r.cues.maker());
    // Emitted before the reports follow the switch, so it must leave no event; only the two later
    // turns count.
    emit r.globalVolume.enabledChanged(false);
    reports.followSpeakerSwitch(r.globalVolume);
    emit r.globalVolume.enabledChanged(false);
    emit r.globalVolume.enabledChanged(true);

    std::vector<std::string> statuses;
    for (const auto& event : journal.events()) {
        EXPECT_EQ(event.code, "click#bot_chat_page#voice_btn");
        EXPECT_EQ(event.param("bot_name"), "澜屿");
        statuses.push_back(event.param("btn_status"));
    }
    EXPECT_EQ(statuses, (std::vector<std::string>{"off", "on"}));
}

TEST(ChatPageReports, EachTurnOfTheSpeakerSwitchIsReportedThenSoundedOnOneCueServiceOfThePage)
{
    float_tests::AnalyticsJournal journal;
    Room r;
    PageReports reports(&r.page, r.room.agents(), QStringLiteral("agent-reports"), r.cues.maker());
    reports.followSpeakerSwitch(r.globalVolume);
    // Following the switch makes no cue service yet. The first turn makes it and the second reuses
    // it, so the count is still 1 after both.
    EXPECT_EQ(r.cues.made, 0);

    emit r.globalVolume.enabledChanged(true);
    emit r.globalVolume.enabledChanged(false);

    EXPECT_EQ(r.cues.made, 1);
    EXPECT_EQ(r.cues.owner, &r.page);
    EXPECT_EQ(r.cues.played, (std::vector<std::string>{"voice_open", "voice_close"}));
    std::vector<std::string> statuses;
    for (const auto& event : journal.events())
        statuses.push_back(event.param("btn_status"));
    EXPECT_EQ(statuses, (std::vector<std::string>{"on", "off"}));
}
