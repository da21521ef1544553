#include "game/PlayFollow.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/AutoPlayStart.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayFollowView.h"
#include "game/PlaySession.h"

#include <QPointer>

namespace lumiaro {
namespace {

/// The float window's play follow is written under the float window's tags.
constexpr char kTag[] = "FloatWindowCoordinator";
constexpr char kReportTag[] = "FloatReport";
constexpr char kPlayTag[] = "PlayFlow";
const char kNoGameHint[] = "请先启动游戏哦";
constexpr int kFromBall = int(GameInMethod::FromBall);

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

}

PlayFollow::PlayFollow(PlaySession& session)
    : m_session(session)
{
}

void PlayFollow::setView(PlayFollowView* view)
{
    m_view = view;
}

void PlayFollow::dropView(const PlayFollowView* view)
{
    if (m_view == view)
        m_view = nullptr;
}

bool PlayFollow::ballReady() const
{
    return m_view && m_view->ballReady();
}

void PlayFollow::gameProcessStarted(const QString& gameId, int method)
{
    // Without a float window nothing follows play, and nothing is written of it.
    if (!m_view || m_session.skipsRepeatedStart(gameId, method))
        return;
    if (m_view->startFullscreenWatch())
        writeLog(LogInfo, kTag, "OnGameProcessStarted: start FullscreenWindowDetector");
    if (!ballReady())
        return;
    m_lastRunningGameId = gameId;

    // While the audio output is probed the start is held, and resumes here.
    const QPointer<PlaySession> session(&m_session);
    const PlaySession::StartRoute route =
        m_session.requestStart(gameId, method, [session, gameId, method] {
            if (session)
                session->follow().gameProcessStarted(gameId, method);
        });
    if (route != PlaySession::StartRoute::Go)
        return;
    if (method == kFromBall)
        m_view->playCue("game_begin");
    const QString methodText = QString::number(method);
    writeLog(LogInfo, kPlayTag, "game=%s phase=detected method=%s", qUtf8Printable(gameId),
             qUtf8Printable(methodText));
    const PlayOrigin origin = method == kFromBall ? m_origin : PlayOrigin::DetectedByPage;
    // The answer may come after the session is gone.
    m_session.start(gameId, origin, [session, gameId, methodText](bool granted) {
        if (session)
            session->follow().confirmStart(granted, gameId, methodText);
    });
}

void PlayFollow::confirmStart(bool granted, const QString& gameId, const QString& method)
{
    const buddy::BuddyPlayStatus& play = m_session.status();
    if (!granted || !ballReady()) {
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
    m_view->startCall();
    m_view->setGameRunning(true);
    m_view->showBall(true, QStringLiteral("gameStart-") + method);
    m_view->announceVisible(true);
    writeLog(LogInfo, kTag, "游戏进程启动(%s) → 进入陪玩模式, 展示悬浮窗, 保持主窗口可见",
             qUtf8Printable(gameId));
    m_session.endStartLoading(gameId, true);
}

void PlayFollow::gameProcessStopped(const QString& gameId)
{
    if (m_lastRunningGameId == gameId)
        m_lastRunningGameId.clear();
    if (!m_view)
        return;
    const buddy::BuddyPlayStatus& play = m_session.status();
    const bool ours = !gameId.isEmpty() && m_currentGameId == gameId;
    // The session ends play for the game it played before it passes that game's stop on, and
    // so it does when the screen may no longer be shared while the game runs on: the game whose
    // start was confirmed here still leaves play here, as the switch says.
    const bool endedFirst = ours && !play.playing() && play.currentGameId().isEmpty();
    const bool stillRunning = m_view->gameStillRunning(gameId);
    if (stillRunning && !endedFirst) {
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 游戏=%s 仍有已配置进程在运行",
                 qUtf8Printable(gameId));
        return;
    }
    const bool played = play.currentGameId() == gameId;
    if (!stillRunning) {
        m_view->reportGameEnd(gameId);
        // Play may have ended already; the detector still follows the game that was played,
        // and ends with it.
        if ((ours || played || !play.playing()) && m_view->stopFullscreenWatch())
            writeLog(LogInfo, kTag, "OnGameProcessStopped: stop FullscreenWindowDetector");
    }
    if (!played && !endedFirst) {
        if (ours)
            m_currentGameId.clear();
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 退出游戏=%s, 当前陪玩游戏=%s",
                 qUtf8Printable(gameId),
                 play.currentGameId().isEmpty() ? "(none)" : qUtf8Printable(play.currentGameId()));
        return;
    }
    if (!ballReady())
        return;
    m_currentGameId.clear();
    if (played)
        m_session.stop(PlayOrigin::GameStopped);
    m_view->setGameRunning(false);
    const bool visible = leavePlay("gameStopped");
    writeLog(LogInfo, kTag, "游戏进程退出 → 退出陪玩模式, floatSwitch=%s", onOff(visible));
}

void PlayFollow::toggle(PlayOrigin origin)
{
    if (!ballReady())
        return;
    // The ball's button and the games card count their click; the hotkey does not.
    if (origin == PlayOrigin::Ball)
        m_view->reportToggle(m_session.status().playing());
    if (m_session.status().playing()) {
        endPlay(origin);
        return;
    }
    // The start goes by the float window's own entry, which hands it back for `origin`.
    m_origin = origin;
    m_session.followStartPlay();
}

void PlayFollow::startPlay(PlayOrigin origin)
{
    if (!m_view)
        return;
    m_origin = origin;
    const QString gameId = m_session.followDetectRunningGame();
    writeLog(LogInfo, kTag,
             "悬浮球点击启动陪玩: 实时扫描结果 game_id=[%s], last_running_game_id_=[%s], "
             "current_game_id_=[%s], IsPlaying=%d",
             qUtf8Printable(gameId), qUtf8Printable(m_lastRunningGameId),
             qUtf8Printable(m_currentGameId), int(m_session.status().playing()));
    if (!gameId.isEmpty()) {
        gameProcessStarted(gameId, kFromBall);
        writeLog(LogInfo, kTag, "悬浮球手动请求开启陪玩");
        return;
    }
    m_session.refuseStart(m_origin);
    m_view->showHint(QString::fromUtf8(kNoGameHint));
    writeLog(LogInfo, kTag, "悬浮球点击启动陪玩: 游戏未运行, 提示用户");
}

void PlayFollow::endPlay(PlayOrigin origin)
{
    // Ending the call below ends play again through the call's own handler.
    if (m_ending || !m_view)
        return;
    m_ending = true;
    m_origin = origin;
    m_view->playCue("game_end");
    if (m_view->ballReady() && m_view->callActive()) {
        m_view->endCall();
        writeLog(LogInfo, kTag, "手动结束陪玩: 通话模式结束, 已同步 ChatMainPage");
    } else {
        m_view->uploadLogs(QString::fromUtf8("结束陪玩（不在通话中）"));
    }
    m_currentGameId.clear();
    m_session.stop(m_origin);
    m_view->setGameRunning(false);
    leavePlay("endPlay");
    writeLog(LogInfo, kTag, "悬浮球结束陪玩");
    m_ending = false;
}

bool PlayFollow::leavePlay(const char* reason)
{
    const bool visible = UserConfig::isFloatWindowVisible();
    m_view->showBall(visible,
                     QString::fromLatin1(reason)
                         + (visible ? QStringLiteral("-switchOn") : QStringLiteral("-switchOff")));
    if (!visible)
        m_view->openHost();
    m_view->announceVisible(visible);
    return visible;
}

}
