/*
 * Checks the record of a play session: beginning one gives it an id and names its game in the
 * envelope shared by the process, and stopping takes the name back and keeps the id for one more
 * step.
 */
#include "game/BuddyPlayStatus.h"
#include "net/Envelope.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::buddy::BuddyPlayStatus;

TEST(BuddyPlayState, RecordsASessionAndKeepsItsIdAfterTheEnd)
{
    BuddyPlayStatus status;
    QSignalSpy playing(&status, &BuddyPlayStatus::playingChanged);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    status.beginSession("1001");
    status.SetPlaying(true);
    // The repeated call changes nothing, so a single signal is expected.
    status.SetPlaying(true);

    // A copy, which still holds the id after the session has been stopped.
    const BuddyPlayStatus::Session session = status.session();
    EXPECT_EQ(session.gameId, "1001");
    // A UUID of 32 digits and 4 hyphens; with braces it would have 38 characters.
    EXPECT_EQ(session.id.size(), 36);
    EXPECT_FALSE(session.id.contains('{'));
    EXPECT_GE(session.startTimeMs, before);
    EXPECT_TRUE(status.playing());
    ASSERT_EQ(playing.count(), 1);
    EXPECT_EQ(envelope::currentGameId(), "1001") << "what is sent during the session names it";

    status.StopPlaying();
    EXPECT_FALSE(status.playing());
    EXPECT_EQ(status.currentGameId(), "");
    EXPECT_EQ(envelope::currentGameId(), "");
    EXPECT_EQ(status.sessionStartTimeMs(), 0);
    EXPECT_EQ(status.lastGameSessionId(), session.id);
    ASSERT_EQ(playing.count(), 2);
    EXPECT_FALSE(playing.at(1).at(0).toBool());

    // With no session left to end, a second stop clears the kept id and sends no signal.
    status.StopPlaying();
    EXPECT_EQ(status.lastGameSessionId(), "");
    EXPECT_EQ(playing.count(), 2);
}

TEST(BuddyPlayState, ASessionThatEndsWithItsOwnerNamesNoGameAfterIt)
{
    {
        BuddyPlayStatus status;
        status.beginSession("1002");
        ASSERT_EQ(envelope::currentGameId(), "1002");
    }
    // The envelope outlives the object, so destroying it without a stop must take the name back
    // too.
    EXPECT_EQ(envelope::currentGameId(), "");
}

TEST(BuddyPlayState, AnnouncesTheEndOfALaunch)
{
    BuddyPlayStatus status;
    QSignalSpy launching(&status, &BuddyPlayStatus::playLaunchStateChanged);
    status.emitPlayLaunchFinished();
    ASSERT_EQ(launching.count(), 1);
    EXPECT_FALSE(launching.at(0).at(0).toBool());
}
