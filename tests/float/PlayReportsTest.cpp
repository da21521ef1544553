/*
 * Checks which reports FloatPlayReports sends when play begins, when the character changes and
 * when play ends. Stage joins a play state, a reporter and a full-screen watch, so results are
 * read from the reporter's sent flags and from the log. Full screen is known from two sources: the
 * state confirmed through the watch and the raw answer a test sets. The beginning of play accepts
 * either, while a character change goes by the raw answer alone.
 */
#include "account/AgentInfoManager.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatPlayReports.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using lumiaro::FloatPlayReports;

/// A play of the case's own, a reporter whose room names no chat room (so nothing leaves the
/// process) and a full-screen state that the case sets.
struct Stage {
    // The order of these members matters: they are built from top to bottom, and the reporter, the
    // watch and the reports are each made from members above them.
    lumiaro::buddy::BuddyPlayStatus play;
    AgentInfoManager agents;
    lumiaro::FloatAnalyticsReporter reporter{play, agents};
    lumiaro::FloatFullscreenWatch watch{
        play, {[] { return true; }, [] {}, [] {}, [] { return false; }, [] {}}};
    bool raw = false;
    int playStarts = 0;
    FloatPlayReports reports{
        reporter, play, watch, {[this] { return raw; }, [this] { ++playStarts; }}};

    Stage()
    {
        reporter.setRoomSource([] { return lumiaro::FloatAnalyticsReporter::Room{}; });
        play.beginSession(QStringLiteral("60"));
        // Play is already running when a test body starts, because a character change sends
        // reports only during play.
        play.SetPlaying(true);
    }
    // The destructor body runs before the members are destroyed, so play stops while the reporter
    // and the watch still exist.
    ~Stage() { play.StopPlaying(); }
};

TEST(FloatPlayReports, PlayBeginsWithItsReportsAndTheFullScreenOneOnlyInFullScreen)
{
    const struct {
        const char* what;
        bool confirmed;
        bool raw;
        bool fullScreen;
    } cases[] = {
        {"windowed", false, false, false},
        {"confirmed full screen", true, false, true},
        {"seen full screen, not yet confirmed", false, true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        Stage stage;
        stage.watch.onFullscreenWindowChanged(each.confirmed);
        stage.raw = each.raw;
        stage.reports.playBegan();
        EXPECT_TRUE(stage.reporter.gameStartSent());
        // One source is enough: confirmed false with raw true still sends the report, and only the
        // windowed row, with both false, goes without.
        EXPECT_EQ(stage.reporter.fullScreenSent(), each.fullScreen);
        EXPECT_EQ(stage.playStarts, 1);
    }
}

TEST(FloatPlayReports, ANewCharacterDuringPlayGetsReportsOfItsOwnByWhatIsSeenNow)
{
    Stage stage;
    stage.watch.onFullscreenWindowChanged(true);
    stage.reports.playBegan();
    ASSERT_TRUE(stage.reporter.fullScreenSent());
    // Capturing starts after playBegan, so the first character's game start is not counted:
    // agent-b brings the count to 1 and agent-c to 2.
    testing_support::LogCapture log;
    // Only the unconfirmed state counts for the new character.
    stage.reports.characterChanged(QStringLiteral("agent-b"));
    EXPECT_EQ(log.count("GAME_START report sent"), 1);
    // The watch still holds its confirmed full screen here, but raw is false, so the flag set for
    // the former character is cleared and not set again.
    EXPECT_FALSE(stage.reporter.fullScreenSent());
    stage.raw = true;
    stage.reports.characterChanged(QStringLiteral("agent-c"));
    EXPECT_TRUE(stage.reporter.fullScreenSent());
    EXPECT_EQ(log.count("GAME_START report sent"), 2);
    // Three rounds of reports were sent, yet the play start link ran only for playBegan.
    EXPECT_EQ(stage.playStarts, 1);
}

TEST(FloatPlayReports, OutsidePlayACharacterChangesNothingAndTheEndForgetsTheReports)
{
    Stage stage;
    stage.raw = true;
    stage.reports.playBegan();
    testing_support::LogCapture log;
    stage.reports.playEnded();
    EXPECT_FALSE(stage.reporter.gameStartSent());
    EXPECT_FALSE(stage.reporter.fullScreenSent());
    // playEnded was called with the play state still running; stopping it here puts the next
    // character change outside play.
    stage.play.StopPlaying();
    stage.reports.characterChanged(QStringLiteral("agent-b"));
    EXPECT_EQ(log.count("onCurrentAgentIdChanged: agent_id='agent-b'"), 1);
    EXPECT_EQ(log.count("GAME_START report"), 0);
    EXPECT_FALSE(stage.reporter.gameStartSent());
}

TEST(FloatPlayReports, AFailingFullScreenSourceIsCaughtAtACharacterChange)
{
    Stage stage;
    // A second object over the stage's parts, differing in its raw source, which throws when the
    // running play makes the change ask for it.
    FloatPlayReports reports{stage.reporter,
                             stage.play,
                             stage.watch,
                             {[]() -> bool { throw std::runtime_error("no screen"); }, [] {}}};
    testing_support::LogCapture log;
    EXPECT_NO_THROW(reports.characterChanged(QStringLiteral("agent-b")));
    EXPECT_EQ(log.count("onCurrentAgentIdChanged exception: agent_id=agent-b err=no screen"), 1);
}

}
