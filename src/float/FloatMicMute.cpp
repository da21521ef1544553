#include "float/FloatMicMute.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"

#include <utility>

namespace lumiaro {

FloatMicMute::FloatMicMute(Links links, QObject* parent)
    : QObject(parent)
    , links_(std::move(links))
{
}

void FloatMicMute::setMuted(bool muted)
{
    try {
        muted_by_game_key_ = false;
        if (ChatRoomViewModel* room = links_.room())
            room->setMicMuted(muted);
        else if (links_.hasPage())
            writeLog(LogWarning, "FloatVoice", "SetMicMuted: ChatRoomViewModel 为空，仅更新 UI");
        else
            writeLog(LogWarning, "FloatVoice", "SetMicMuted: 无主窗口，仅更新 UI muted=%d",
                     int(muted));
        muted_ = muted;
        // The mini menu's microphone shows what the room now does.
        if (FloatMiniMenuViewModel* vm = links_.miniMenu())
            vm->onMicMutedChanged(muted);
        writeLog(LogInfo, "FloatVoice", "SetMicMuted: muted=%d", int(muted));
    } catch (...) {
        writeLog(LogWarning, "FloatVoice", "SetMicMuted: 异常");
    }
}

void FloatMicMute::followRoom(ChatRoomViewModel& room)
{
    // A new room's microphone starts open: a mute shown from the room before would hide that
    // the character now hears the user. A talk key's mute was the other room's.
    muted_by_game_key_ = false;
    muted_ = room.isMicMuted();
    if (FloatMiniMenuViewModel* vm = links_.miniMenu())
        vm->onMicMutedChanged(muted_);
}

void FloatMicMute::enterPlay(HotkeyManager& keys, const QString& gameId)
{
    if (gameId.isEmpty()) {
        forgetGameKey();
        keys.StopWatchingGameMicKeys();
        return;
    }
    keys.WatchGameMicKeys(gameId, UserConfig::getMicKeys(gameId));
}

void FloatMicMute::leavePlay(HotkeyManager& keys)
{
    forgetGameKey();
    keys.StopWatchingGameMicKeys();
    setMuted(false);
}

void FloatMicMute::onGameMicKeyPressed(const QString& gameId)
{
    const QString playing = links_.playedGame();
    if (!links_.playing() || playing.isEmpty() || playing != gameId) {
        writeLog(LogInfo, "FloatVoice",
                 "游戏开麦键按下，不在陪玩或 gameId 不匹配 playingGameId=%s watchGameId=%s",
                 qUtf8Printable(playing), qUtf8Printable(gameId));
        return;
    }
    if (mutedNow()) {
        muted_by_game_key_ = false;
        writeLog(LogInfo, "FloatVoice", "游戏开麦键按下，当前已闭麦，松开不恢复");
        return;
    }
    setMuted(true);
    muted_by_game_key_ = true;
    writeLog(LogInfo, "FloatVoice", "游戏开麦键按下，闭麦");
}

bool FloatMicMute::mutedNow() const
{
    // A room bound after the user's mute starts with its microphone open: what it does counts,
    // not what was last asked of another room.
    if (ChatRoomViewModel* room = links_.room())
        return room->isMicMuted();
    if (FloatMiniMenuViewModel* vm = links_.miniMenu())
        return vm->micMuted();
    return muted_;
}

void FloatMicMute::onGameMicKeyReleased(const QString&)
{
    if (!muted_by_game_key_) {
        writeLog(LogInfo, "FloatVoice", "游戏开麦键松开，不恢复开麦");
        return;
    }
    muted_by_game_key_ = false;
    setMuted(false);
    writeLog(LogInfo, "FloatVoice", "游戏开麦键松开，恢复开麦");
}

}
