#include "float/FloatPlayEntry.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatWindowCoordinator.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"

#include <QPointer>

#include <optional>
#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";
constexpr char kReportTag[] = "FloatReport";
constexpr char kPlayTag[] = "PlayFlow";
const char kNoGameHint[] = "请先启动游戏哦";

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

}

FloatPlayEntry::FloatPlayEntry(PlaySession& session, FloatFullscreenWatch& watch, Ball ball,
                               QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_watch(watch)
    , m_ball(std::move(ball))
{
}

void FloatPlayEntry::onGameProcessStarted(const QString& gameId, int method)
{
    if (m_session.skipsRepeatedStart(gameId, method))
        return;
    if (m_watch.start())
        writeLog(LogInfo, kTag, "OnGameProcessStarted: start FullscreenWindowDetector");
    if (!m_ball.ready())
        return;
    m_lastRunningGameId = gameId;

    // While the audio output is probed the play session holds the start and resumes it here.
    const QPointer<FloatPlayEntry> self(this);
    const PlaySession::StartRoute route =
        m_session.requestStart(gameId, method, [self, gameId, method] {
            if (self)
                self->onGameProcessStarted(gameId, method);
        });
    if (route != PlaySession::StartRoute::Go)
        return;
    if (method == kGameInFromFloat)
        m_ball.cue("game_begin");
    const QString methodText = QString::number(method);
    writeLog(LogInfo, kPlayTag, "game=%s phase=detected method=%s", qUtf8Printable(gameId),
             qUtf8Printable(methodText));
    // The answer may come after the entry is gone.
    const PlayOrigin origin = method == kGameInFromFloat ? m_origin : PlayOrigin::DetectedByPage;
    m_session.start(gameId, origin, [self, gameId, methodText](bool granted) {
        if (self)
            self->confirmStart(granted, gameId, methodText);
    });
}

void FloatPlayEntry::confirmStart(bool granted, const QString& gameId, const QString& method)
{
    const buddy::BuddyPlayStatus& play = m_session.status();
    if (!granted || !m_ball.ready()) {
        writeLog(LogWarning, kReportTag, "gameIn 未上报: granted=%d, game_id=%s, method=%s",
                 int(granted), qUtf8Printable(gameId), qUtf8Printable(method));
        m_currentGameId.clear();
        m_session.endStartLoading(gameId, false);
        return;
    }
    if (play.currentGameId() != gameId) {
        writeLog(LogWarning, kReportTag, "gameIn 跳过: 真实陪玩游戏已变更 (当前陪玩=%s, 请求=%s)",
                 qUtf8Printable(play.currentGameId()), qUtf8Printable(gameId));
        m_session.endStartLoading(gameId, false);
        return;
    }
    m_currentGameId = gameId;
    m_ball.startCall();
    m_ball.setGameRunning(true);
    m_ball.show(true, QStringLiteral("gameStart-") + method);
    m_ball.announceVisible(true);
    writeLog(LogInfo, kTag, "游戏进程启动(%s) → 进入陪玩模式, 展示悬浮窗, 保持主窗口可见",
             qUtf8Printable(gameId));
    m_session.endStartLoading(gameId, true);
}

void FloatPlayEntry::onGameProcessStopped(const QString& gameId)
{
    if (m_lastRunningGameId == gameId)
        m_lastRunningGameId.clear();
    if (m_ball.gameStillRunning(gameId)) {
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 游戏=%s 仍有已配置进程在运行",
                 qUtf8Printable(gameId));
        return;
    }
    m_ball.reportGameEnd(gameId);
    const buddy::BuddyPlayStatus& play = m_session.status();
    const bool ours = m_currentGameId == gameId;
    const bool played = play.currentGameId() == gameId;
    // The page may have ended the session already; the detector still follows the game that was
    // played, and ends with it.
    if ((ours || played || !play.playing()) && m_watch.stop())
        writeLog(LogInfo, kTag, "OnGameProcessStopped: stop FullscreenWindowDetector");
    if (!played) {
        if (ours)
            m_currentGameId.clear();
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 退出游戏=%s, 当前陪玩游戏=%s",
                 qUtf8Printable(gameId),
                 play.currentGameId().isEmpty() ? "(none)" : qUtf8Printable(play.currentGameId()));
        return;
    }
    if (!m_ball.ready())
        return;
    m_currentGameId.clear();
    m_session.stop(PlayOrigin::GameStopped);
    m_ball.setGameRunning(false);
    const bool visible = leavePlay("gameStopped");
    writeLog(LogInfo, kTag, "游戏进程退出 → 退出陪玩模式, floatSwitch=%s", onOff(visible));
}

bool FloatPlayEntry::isGameStillRunning(const QString& gameId)
{
    if (gameId.isEmpty())
        return false;
    const std::optional<game::ProcessGameInfo> game = game::findProcessGameInfo(gameId);
    if (!game || game->processNames.isEmpty())
        return false;
    QStringList names;
    for (const QByteArray& name : game->processNames)
        names.append(QString::fromUtf8(name));
    return !game::ProcessMonitor::findRunningProcesses(names).isEmpty();
}

void FloatPlayEntry::onToggleClicked()
{
    if (!m_ball.ready())
        return;
    m_ball.reportToggle(m_session.status().playing());
    toggle(PlayOrigin::Ball);
}

void FloatPlayEntry::toggle(PlayOrigin origin)
{
    if (!m_ball.ready())
        return;
    m_origin = origin;
    if (m_session.status().playing())
        endPlay();
    else
        startPlay();
}

void FloatPlayEntry::startPlay()
{
    const QString gameId = m_session.detectRunningGameId();
    writeLog(LogInfo, kTag,
             "悬浮球点击启动陪玩: 实时扫描结果 game_id=[%s], last_running_game_id_=[%s], "
             "current_game_id_=[%s], IsPlaying=%d",
             qUtf8Printable(gameId), qUtf8Printable(m_lastRunningGameId),
             qUtf8Printable(m_currentGameId), int(m_session.status().playing()));
    if (!gameId.isEmpty()) {
        onGameProcessStarted(gameId, kGameInFromFloat);
        writeLog(LogInfo, kTag, "悬浮球手动请求开启陪玩");
        return;
    }
    m_session.refuseStart(m_origin);
    m_ball.showHint(QString::fromUtf8(kNoGameHint));
    writeLog(LogInfo, kTag, "悬浮球点击启动陪玩: 游戏未运行, 提示用户");
}

void FloatPlayEntry::endPlay()
{
    // Ending the call below ends play again through the call's own handler.
    if (m_ending)
        return;
    m_ending = true;
    m_ball.cue("game_end");
    if (m_ball.ready() && m_ball.callActive()) {
        m_ball.endCall();
        writeLog(LogInfo, kTag, "手动结束陪玩: 通话模式结束, 已同步 ChatMainPage");
    } else {
        m_ball.uploadLogs(QString::fromUtf8("结束陪玩（不在通话中）"));
    }
    m_currentGameId.clear();
    m_session.stop(m_origin);
    m_ball.setGameRunning(false);
    leavePlay("endPlay");
    writeLog(LogInfo, kTag, "悬浮球结束陪玩");
    m_ending = false;
}

bool FloatPlayEntry::leavePlay(const char* reason)
{
    const bool visible = UserConfig::isFloatWindowVisible();
    m_ball.show(visible,
                QString::fromLatin1(reason)
                    + (visible ? QStringLiteral("-switchOn") : QStringLiteral("-switchOff")));
    if (!visible)
        m_ball.openHost();
    m_ball.announceVisible(visible);
    return visible;
}

}
