#include "chat/mainpage/GameProcessEvents.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "ChatMainPage";
constexpr int kMethodSeenByPage = 3;
/// The game whose start may offer the skills popup.
constexpr int kSkillsGuideGameId = 5;

QStringList namesOf(const game::ProcessGameInfo& game)
{
    QStringList names;
    for (const QByteArray& name : game.processNames)
        names.append(QString::fromUtf8(name));
    return names;
}

}

GameProcessEvents::GameProcessEvents(QObject* parent)
    : QObject(parent)
{
}

bool GameProcessEvents::isGameRunning(const QString& gameId)
{
    const QList<game::ProcessGameInfo> games = game::GetGameInfoList();
    QStringList names;
    if (!gameId.isEmpty()) {
        const int id = gameId.toInt();
        for (const game::ProcessGameInfo& each : games) {
            if (each.gameId == id) {
                names = namesOf(each);
                break;
            }
        }
    }
    if (names.isEmpty() && (gameId.isEmpty() || !game::findProcessGameInfo(gameId))) {
        for (const game::ProcessGameInfo& each : games)
            names += namesOf(each);
    }
    return !names.isEmpty() && !game::ProcessMonitor::findRunningProcesses(names).isEmpty();
}

bool GameProcessEvents::canLaunchGame(const QString& gameId)
{
    if (gameId.isEmpty())
        return true;
    const auto game = game::findProcessGameInfo(gameId);
    if (!game || game->processNames.isEmpty())
        return true;
    const QString first = QString::fromUtf8(game->processNames.front());
    return game::ProcessMonitor::findRunningProcesses({first}).isEmpty();
}

void GameProcessEvents::onGameStarted(const QString& gameId)
{
    writeLog(LogInfo, kLogTag, "游戏启动: %s", qUtf8Printable(gameId));
    emit gameProcessStateChanged(gameId, true);
    if (m_hooks.maybeShowSkillsGuideOnGameStart && m_hooks.maybeShowSkillsGuideOnGameStart(gameId))
        return;
    if (UserConfig::isAutoGameModeEnabled()) {
        if (m_hooks.requestAutoPlay)
            m_hooks.requestAutoPlay(gameId, true);
        return;
    }
    writeLog(LogInfo, kLogTag, "Auto game mode disabled, skip auto-start buddy for game %s",
             qUtf8Printable(gameId));
}

void GameProcessEvents::onGameStopped(const QString& gameId)
{
    writeLog(LogInfo, kLogTag, "游戏停止: %s", qUtf8Printable(gameId));
    const bool stillRunning = isGameRunning(gameId);
    emit gameProcessStateChanged(gameId, stillRunning);
    if (stillRunning) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 仍有已配置进程在运行，跳过结束陪玩",
                 qUtf8Printable(gameId));
        return;
    }
    if (gameId.trimmed().toInt() == kSkillsGuideGameId && m_hooks.clearSkillsGuideDone)
        m_hooks.clearSkillsGuideDone();
    if (m_hooks.endWaitForGame)
        m_hooks.endWaitForGame(gameId, isGameRunning({}));

    auto& play = buddy::BuddyPlayStatus::instance();
    const QString current = play.currentGameId();
    if (!current.isEmpty() && current != gameId) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 非当前陪玩游戏(%s)，跳过结束陪玩，仅转发进程事件",
                 qUtf8Printable(gameId), qUtf8Printable(current));
    } else {
        play.StopPlaying();
        writeLog(LogInfo, kLogTag, "[FloatWindow] 游戏停止: %s, floatSwitch=%s → 退出陪玩模式",
                 qUtf8Printable(gameId), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
    }
    emit processStopped(gameId);
}

void GameProcessEvents::onScreenPermissionChanged(bool granted)
{
    writeLog(LogInfo, kLogTag, "画面共享权限变化: granted=%s", granted ? "true" : "false");
    if (granted) {
        for (const game::GameCardData& card : game::GameListManager::instance().getAllCardData()) {
            if (isGameRunning(card.gameId)) {
                emit processStarted(card.gameId, kMethodSeenByPage);
                return;
            }
        }
        writeLog(LogInfo, kLogTag, "权限开启，但无游戏进程在运行，跳过进入陪玩");
        return;
    }
    const QString current = buddy::BuddyPlayStatus::instance().currentGameId();
    if (current.isEmpty()) {
        writeLog(LogInfo, kLogTag, "权限关闭，但当前未在陪玩，跳过");
        return;
    }
    if (m_hooks.isCallActive && m_hooks.isCallActive()) {
        writeLog(LogInfo, kLogTag, "权限关闭，同时结束语音通话: game=%s", qUtf8Printable(current));
        if (m_hooks.stopVoiceCall)
            m_hooks.stopVoiceCall();
    }
    // The game still runs, so its stop would keep play going: without the permission nothing
    // may be captured or uploaded any more.
    buddy::BuddyPlayStatus::instance().StopPlaying();
    emit processStopped(current);
}

}
