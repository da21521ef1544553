#include "game/BuddyPlayStatus.h"

#include "core/log/Log.h"

#include <QDateTime>
#include <QUuid>

namespace lumiaro::buddy {
namespace {

constexpr const char* kLogTag = "PlayFlow";

const char* stateName(bool playing)
{
    return playing ? "陪玩中" : "非陪玩";
}

}

BuddyPlayStatus& BuddyPlayStatus::instance()
{
    static BuddyPlayStatus status;
    return status;
}

void BuddyPlayStatus::setVision(PlayVision* vision)
{
    m_vision = vision;
}

BuddyPlayStatus::Session BuddyPlayStatus::session() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

QString BuddyPlayStatus::lastGameSessionId() const
{
    std::lock_guard lock(m_mutex);
    return m_lastGameSessionId;
}

void BuddyPlayStatus::beginSession(const QString& gameId)
{
    Session fresh{gameId, QUuid::createUuid().toString(QUuid::WithoutBraces),
                  QDateTime::currentMSecsSinceEpoch()};
    {
        std::lock_guard lock(m_mutex);
        m_session = fresh;
    }
    writeLog(LogInfo, "commerce_limit", "game_sessionid 设置: %s, session_start_time=%lld",
             qUtf8Printable(fresh.id), static_cast<long long>(fresh.startTimeMs));
}

void BuddyPlayStatus::SetPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    writeLog(LogInfo, kLogTag, "SetPlaying: %s → %s", stateName(m_playing), stateName(playing));
    m_playing = playing;
    if (playing)
        writeLog(LogInfo, kLogTag, "当前陪玩游戏Id: %s", qUtf8Printable(currentGameId()));
    emit playingChanged(playing);
}

void BuddyPlayStatus::StopPlaying()
{
    {
        std::lock_guard lock(m_mutex);
        m_lastGameSessionId = m_session.id;
        m_session = {};
    }
    writeLog(LogInfo, "commerce_limit", "game_sessionid 清空");
    if (m_playing) {
        writeLog(LogInfo, kLogTag, "SetPlaying: %s → %s", stateName(true), stateName(false));
        m_playing = false;
        emit playingChanged(false);
    }
    writeLog(LogInfo, kLogTag, "陪玩已结束");
}

void BuddyPlayStatus::emitPlayLaunchFinished()
{
    emit playLaunchStateChanged(false);
}

}
