#pragma once

#include <QObject>
#include <QString>

#include <functional>

class FloatMiniMenuViewModel;

namespace lumiaro {

class ChatRoomViewModel;
class HotkeyManager;

/// The companion's microphone as the float window switches it: muted by the user, or for as
/// long as the played game's own talk key is held, so that the game's voice chat does not reach
/// the character. A key never unmutes what the user muted. GUI thread.
class FloatMicMute : public QObject {
    Q_OBJECT

public:
    /// What the mute reaches and what it asks.
    struct Links {
        /// The room whose microphone is switched; null when none is bound.
        std::function<ChatRoomViewModel*()> room;
        /// Whether a chat page exists (for the log only).
        std::function<bool()> hasPage;
        /// The mini menu's state, which shows the mute; null before it is built.
        std::function<FloatMiniMenuViewModel*()> miniMenu;
        std::function<bool()> playing;
        /// The game of the play session; empty outside one.
        std::function<QString()> playedGame;
    };

    FloatMicMute(Links links, QObject* parent);

    bool muted() const { return muted_; }
    /// Mutes or unmutes the microphone of the bound room, as the user asked.
    void setMuted(bool muted);
    void onGameMicKeyPressed(const QString& gameId);
    void onGameMicKeyReleased(const QString& gameId);
    /// The talk key's mute is the user's from now on (the key's game is no longer watched).
    void forgetGameKey() { muted_by_game_key_ = false; }
    /// Another room is bound: its microphone, as it is, is what the mini menu shows from now on.
    void followRoom(ChatRoomViewModel& room);
    /// Play began for `gameId`: `keys` watches that game's own talk keys, or none without a game.
    void enterPlay(HotkeyManager& keys, const QString& gameId);
    /// Play ended: no game's talk key is watched any more and the microphone is open again.
    void leavePlay(HotkeyManager& keys);

private:
    /// Whether the microphone is muted now: the bound room's, else the mini menu's, else the last
    /// mute asked for.
    bool mutedNow() const;

    Links links_;
    bool muted_ = false;
    bool muted_by_game_key_ = false;
};

}
