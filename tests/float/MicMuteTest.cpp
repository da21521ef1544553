#include "float/FloatMicMute.h"

#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/VoiceCallSession.h"
#include "float/hotkeys/HotkeyManager.h"
#include "game/BuddyPlayStatus.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Play {
    bool playing = true;
    QString game = QStringLiteral("game-5");
};

lumiaro::FloatMicMute::Links linksTo(const Play& play)
{
    return {[] { return nullptr; }, [] { return false; }, [] { return nullptr; },
            [&play] { return play.playing; }, [&play] { return play.game; }};
}

// The played game's talk key mutes while it is held; a key of another game, a key outside play
// and a key over the user's own mute change nothing.
TEST(FloatMicMute, OnlyThePlayedGamesKeyMutesAndOnlyForAsLongAsItIsHeld)
{
    const struct {
        const char* what;
        Play play;
        QString key;
        bool mutedBefore;
        bool mutedWhileHeld;
        bool mutedAfter;
    } cases[] = {
        {"the played game's key", {}, QStringLiteral("game-5"), false, true, false},
        {"another game's key", {}, QStringLiteral("game-4"), false, false, false},
        {"outside play",
         {false, QStringLiteral("game-5")},
         QStringLiteral("game-5"),
         false,
         false,
         false},
        {"no game in play", {true, QString()}, QString(), false, false, false},
        {"over the user's mute", {}, QStringLiteral("game-5"), true, true, true},
    };
    for (const auto& c : cases) {
        lumiaro::FloatMicMute mute(linksTo(c.play), nullptr);
        if (c.mutedBefore)
            mute.setMuted(true);
        mute.onGameMicKeyPressed(c.key);
        EXPECT_EQ(mute.muted(), c.mutedWhileHeld) << c.what;
        mute.onGameMicKeyReleased(c.key);
        EXPECT_EQ(mute.muted(), c.mutedAfter) << c.what;
    }
}

// The user's choice while the key is held, or the end of the game's watch, makes the mute the
// user's: the key's release leaves it.
TEST(FloatMicMute, AMuteTakenOverFromTheKeyOutlastsItsRelease)
{
    const Play play;
    for (const bool byUser : {true, false}) {
        lumiaro::FloatMicMute mute(linksTo(play), nullptr);
        mute.onGameMicKeyPressed(play.game);
        if (byUser)
            mute.setMuted(true);
        else
            mute.forgetGameKey();
        mute.onGameMicKeyReleased(play.game);
        EXPECT_TRUE(mute.muted()) << byUser;
    }
}

// Play watches the played game's own talk keys (none without a game); its end stops the watch
// and opens the microphone, whoever muted it, and a key still held then no longer counts.
TEST(FloatMicMute, PlayWatchesThePlayedGamesKeysAndItsEndOpensTheMicrophone)
{
    const Play play;
    lumiaro::HotkeyManager keys;
    lumiaro::FloatMicMute mute(linksTo(play), nullptr);
    mute.enterPlay(keys, play.game);
    EXPECT_EQ(keys.watchedGameId(), play.game);
    mute.onGameMicKeyPressed(play.game);
    ASSERT_TRUE(mute.muted());
    mute.leavePlay(keys);
    EXPECT_FALSE(mute.muted());
    EXPECT_TRUE(keys.watchedGameId().isEmpty());
    mute.setMuted(true);
    mute.onGameMicKeyReleased(play.game);
    EXPECT_TRUE(mute.muted());

    for (const bool userMuted : {false, true}) {
        mute.enterPlay(keys, play.game);
        if (userMuted)
            mute.setMuted(true);
        mute.leavePlay(keys);
        EXPECT_FALSE(mute.muted()) << userMuted;
    }
    mute.enterPlay(keys, play.game);
    mute.enterPlay(keys, QString());
    EXPECT_TRUE(keys.watchedGameId().isEmpty());
}

// A bound room takes the mute itself, also while it takes its voice down; only without a room is
// the menu alone told.
TEST(FloatMicMute, ABoundRoomTakesTheMuteItselfEvenWhileItsVoiceGoes)
{
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    auto* room = new lumiaro::ChatRoomViewModel(nullptr, play, callVolume, globalVolume, nullptr);
    const Play played;
    lumiaro::FloatMicMute::Links links = linksTo(played);
    links.room = [room] { return room; };
    links.hasPage = [] { return true; };
    lumiaro::FloatMicMute mute(links, nullptr);

    mute.setMuted(true);
    EXPECT_TRUE(room->voice()->voice().call().isMicMuted());

    QObject::connect(room->voice(), &QObject::destroyed, &mute, [&mute] { mute.setMuted(false); });
    delete room;
    EXPECT_EQ(log.count("setMicMuted: 音频管线未初始化"), 1);
    EXPECT_EQ(log.count("ChatRoomViewModel 为空"), 0);
    EXPECT_FALSE(mute.muted());
}

// The talk key goes by the bound room's own microphone: a room bound after the user's mute starts
// open, so the key mutes it while held; a room muted on its own stays muted past the key.
TEST(FloatMicMute, TheTalkKeyGoesByTheBoundRoomsOwnMicrophone)
{
    testing_support::LogCapture log;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    lumiaro::ChatRoomViewModel first(nullptr, play, callVolume, globalVolume, nullptr);
    lumiaro::ChatRoomViewModel second(nullptr, play, callVolume, globalVolume, nullptr);
    lumiaro::ChatRoomViewModel* bound = &first;
    const Play played;
    lumiaro::FloatMicMute::Links links = linksTo(played);
    links.room = [&bound] { return bound; };
    links.hasPage = [] { return true; };
    lumiaro::FloatMicMute mute(links, nullptr);

    mute.setMuted(true);
    bound = &second;
    mute.onGameMicKeyPressed(played.game);
    EXPECT_TRUE(second.isMicMuted());
    mute.onGameMicKeyReleased(played.game);
    EXPECT_FALSE(second.isMicMuted());
    EXPECT_EQ(log.count("游戏开麦键按下，闭麦"), 1);

    mute.setMuted(false);
    second.setMicMuted(true);
    mute.onGameMicKeyPressed(played.game);
    mute.onGameMicKeyReleased(played.game);
    EXPECT_TRUE(second.isMicMuted());
    EXPECT_EQ(log.count("游戏开麦键按下，当前已闭麦，松开不恢复"), 1);
}

}
