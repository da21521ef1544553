/*
 * Checks what the float's reporter sends, mostly by reading the events back from the analytics
 * journal. A case creates the journal before it reports anything and calls events() after its last
 * report, because that call shuts the kit down. The play status and the agents are handed to the
 * reporter by the case, while the user and the current agent come from UserConfig, whose values
 * outlast a case. The once-per-play case needs no journal and looks only at the reporter's flags.
 */
#include "AnalyticsJournal.h"
#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "float/FloatAnalyticsReporter.h"
#include "game/BuddyPlayStatus.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::FloatAnalyticsReporter;

TEST(FloatAnalytics, EachVisibleStateIsAPageOfItsOwnAndClosingEndsIt)
{
    float_tests::AnalyticsJournal journal;
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    reporter.setFloatState(1, QStringLiteral("visibleChanged"));
    const QString first = reporter.pageSession();
    // Setting the same state again keeps the page session and sends nothing: the table below has a
    // single pgin for state 1.
    reporter.setFloatState(1, QStringLiteral("visibleChanged"));
    EXPECT_EQ(reporter.pageSession(), first);
    reporter.setFloatState(3, QStringLiteral("minimizedChanged"));
    const QString second = reporter.pageSession();
    EXPECT_NE(second, first);
    reporter.setFloatState(0, QStringLiteral("visibleChanged"));
    EXPECT_TRUE(reporter.pageSession().isEmpty());
    // A click after closing is still sent, but with state 0 and no page session.
    reporter.clickCardItem(FloatAnalyticsReporter::OpenMainWindow);

    // Two visible states give three events each and the late click one, seven in all. The pgout of
    // state 1 comes before the pgin of state 3 and still carries the old state and session.
    const struct {
        const char* code;
        const char* state;
        QString session;
    } expected[] = {
        {"pgin#floating_state", "1", first},
        {"expose#floating_state", "1", first},
        {"pgout#floating_state", "1", first},
        {"pgin#floating_state", "3", second},
        {"expose#floating_state", "3", second},
        {"pgout#floating_state", "3", second},
        {"click#floating_state#card_item", "0", QString()},
    };
    const auto events = journal.events();
    // Fatal on purpose: the loop indexes expected by the number of events found.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].code, expected[i].code) << i;
        EXPECT_EQ(events[i].param("desktop_pet_id"), expected[i].state) << i;
        EXPECT_EQ(events[i].param("page_session"), expected[i].session.toStdString()) << i;
    }
    EXPECT_EQ(events.back().param("item_id"), "6");
}

TEST(FloatAnalytics, AVolumeClickReportsItsTargetWithinZeroToAHundred)
{
    float_tests::AnalyticsJournal journal;
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    // Targets out of range are clamped, not dropped: 150 goes out as 100, -5 as 0, and 42 stays,
    // so three clicks give three events.
    for (const int target : {150, -5, 42})
        reporter.clickVolume(target);
    const auto events = journal.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].param("target_voice"), "100");
    EXPECT_EQ(events[1].param("target_voice"), "0");
    EXPECT_EQ(events[2].param("target_voice"), "42");
    for (const auto& event : events)
        EXPECT_EQ(event.code, "click#floating_state#voice_btn");
}

TEST(FloatAnalytics, TheGameStartGoesOutOncePerPlayAndCharacter)
{
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    bool pageShown = false;
    // Reads pageShown by reference at each call, so setting it later is enough to give the
    // reporter a room.
    reporter.setRoomSource([&]() -> std::optional<FloatAnalyticsReporter::Room> {
        if (!pageShown)
            return std::nullopt;
        return FloatAnalyticsReporter::Room{QStringLiteral("agent-1"), QStringLiteral("room-1")};
    });
    // Skipped while nobody plays, and without a room: the report is still to come.
    reporter.reportGameStartEvent();
    EXPECT_FALSE(reporter.gameStartSent());
    play.beginSession(QStringLiteral("12"));
    play.SetPlaying(true);
    reporter.reportGameStartEvent();
    // Playing alone does not mark the report as sent; the source still returns no room.
    EXPECT_FALSE(reporter.gameStartSent());
    pageShown = true;
    reporter.reportGameStartEvent();
    reporter.reportGameFullScreenEvent();
    EXPECT_TRUE(reporter.gameStartSent());
    EXPECT_TRUE(reporter.fullScreenSent());
    // Clears the mark within the same play, so the next report counts as a new one.
    reporter.resetGameReports();
    EXPECT_FALSE(reporter.gameStartSent());
    reporter.reportGameStartEvent();
    EXPECT_TRUE(reporter.gameStartSent());
    play.StopPlaying();
}

}

namespace {

TEST(FloatAnalytics, AGameStartNamesTheGameAndTheScreenPermissionOnly)
{
    UserConfig::setUserId(QStringLiteral("analytics-user"));
    UserConfig::setCurrentAgentId(QStringLiteral("agent-7"));
    float_tests::AnalyticsJournal journal;
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    reporter.reportGameStart(QStringLiteral("12"), true);
    reporter.reportGameStart(QStringLiteral("13"), false);
    const auto events = journal.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, "gamestart#game");
    EXPECT_EQ(events[0].param("game_id"), "12");
    EXPECT_EQ(events[0].param("is_screen_authorized"), "on");
    EXPECT_EQ(events[1].param("is_screen_authorized"), "off");
    // param() gives an empty string for a missing key too, so this holds whether bot_id is absent
    // or empty, although an agent is set above.
    EXPECT_EQ(events[0].param("bot_id"), "");
    UserConfig::setUserId({});
}

}

namespace {

TEST(FloatAnalytics, ThePlaySessionsGameOutNamesTheCharacterAndTheSessionItEnds)
{
    UserConfig::setUserId(QStringLiteral("analytics-user"));
    UserConfig::setCurrentAgentId(QStringLiteral("agent-8"));
    float_tests::AnalyticsJournal journal;
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    FloatAnalyticsReporter reporter{play, agents};
    // Both callbacks use the reporter by reference, so they must not run after it is gone.
    play.setPlayReports({[&](const QString& game) { reporter.reportGameIn(game); },
                         [&](const QString& game) { reporter.reportGameOut(game); }});
    play.beginSession(QStringLiteral("21"));
    // Read before StopPlaying(), so the expected id does not depend on what the stop does to it.
    const QString session = play.gameSessionId();
    // Sent by hand: with just one gamein among the two events, beginSession() has not sent one
    // through the callback.
    reporter.reportGameIn(QStringLiteral("21"));
    // Runs the game-out callback, whose event must still name the session being ended.
    play.StopPlaying();
    play.setPlayReports({});
    // Without reports a session's end sends nothing.
    play.beginSession(QStringLiteral("22"));
    play.StopPlaying();

    const auto events = journal.events();
    ASSERT_EQ(events.size(), 2u);
    const char* codes[] = {"gamein#game", "gameout#game"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].code, codes[i]) << i;
        EXPECT_EQ(events[i].param("game_id"), "21") << i;
        EXPECT_EQ(events[i].param("bot_id"), "agent-8") << i;
        EXPECT_EQ(events[i].param("game_sessionid"), session.toStdString()) << i;
    }
    UserConfig::setCurrentAgentId({});
    UserConfig::setUserId({});
}

}
