#include "game/PlaySession.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "game/launch/GameLauncherTool.h"
#include "game/pbz/PbzModInstaller.h"
#include "net/UserSession.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "ChatMainPage";
constexpr const char* kReportTag = "FloatReport";
constexpr const char* kPlayTag = "PlayFlow";
/// The ball's scan for a game to start is written under the float window's tag.
constexpr const char* kFloatTag = "FloatWindowCoordinator";
constexpr int kMethodSeenByPage = 3;
constexpr char kNoOutput[] = "开启陪玩失败：未发现可用音频输出设备，请稍后再试";

QByteArray text(const QString& value)
{
    return value.toUtf8();
}

QStringList namesOf(const game::ProcessGameInfo& game)
{
    QStringList names;
    for (const QByteArray& name : game.processNames)
        names.append(QString::fromUtf8(name));
    return names;
}

}

PlaySession::PlaySession(buddy::BuddyPlayStatus& status, game::GameListManager& games,
                         QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_games(games)
    , m_audio{[] { return AudioDeviceWatcher::instance()->isInitialOutputPending(); },
              [] { return AudioDeviceWatcher::instance()->defaultOutputDevice().isNull(); }}
{
    connect(&m_status, &buddy::BuddyPlayStatus::playingChanged, this,
            &PlaySession::onPlayingChanged);
    connect(&m_status, &buddy::BuddyPlayStatus::playLaunchStateChanged, this,
            &PlaySession::onLaunchStateChanged);
    if (m_status.playing())
        apply(PlayInput::PlayingBegan, m_status.currentGameId(), m_origin);
}

bool PlaySession::isGameRunning(const QString& gameId)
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

bool PlaySession::canLaunchGame(const QString& gameId)
{
    if (gameId.isEmpty())
        return true;
    const auto game = game::findProcessGameInfo(gameId);
    if (!game || game->processNames.isEmpty())
        return true;
    const QString first = QString::fromUtf8(game->processNames.front());
    return game::ProcessMonitor::findRunningProcesses({first}).isEmpty();
}

void PlaySession::onGameStarted(const QString& gameId)
{
    writeLog(LogInfo, kLogTag, "游戏启动: %s", qUtf8Printable(gameId));
    emit gameProcessStateChanged(gameId, true);
    if (m_hooks.maybeShowSkillsGuideOnGameStart && m_hooks.maybeShowSkillsGuideOnGameStart(gameId))
        return;
    if (UserConfig::isAutoGameModeEnabled()) {
        if (m_hooks.requestAutoPlay)
            m_hooks.requestAutoPlay(gameId, true);
        else
            requestAutoPlay(gameId, true);
        return;
    }
    writeLog(LogInfo, kLogTag, "Auto game mode disabled, skip auto-start buddy for game %s",
             qUtf8Printable(gameId));
}

void PlaySession::onGameStopped(const QString& gameId)
{
    writeLog(LogInfo, kLogTag, "游戏停止: %s", qUtf8Printable(gameId));
    const bool stillRunning = isGameRunning(gameId);
    emit gameProcessStateChanged(gameId, stillRunning);
    if (stillRunning) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 仍有已配置进程在运行，跳过结束陪玩",
                 qUtf8Printable(gameId));
        return;
    }
    if (gameId.trimmed().toInt() == kPbzGameId && m_hooks.clearSkillsGuideDone)
        m_hooks.clearSkillsGuideDone();
    endWaitForGame(gameId, isGameRunning({}));

    const QString current = m_status.currentGameId();
    if (!current.isEmpty() && current != gameId) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 非当前陪玩游戏(%s)，跳过结束陪玩，仅转发进程事件",
                 qUtf8Printable(gameId), qUtf8Printable(current));
    } else {
        stop(PlayOrigin::GameStopped);
        writeLog(LogInfo, kLogTag, "[FloatWindow] 游戏停止: %s, floatSwitch=%s → 退出陪玩模式",
                 qUtf8Printable(gameId), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
    }
    emit processStopped(gameId);
}

void PlaySession::onScreenPermissionChanged(bool granted)
{
    writeLog(LogInfo, kLogTag, "画面共享权限变化: granted=%s", granted ? "true" : "false");
    if (granted) {
        for (const game::GameCardData& card : m_games.getAllCardData()) {
            if (isGameRunning(card.gameId)) {
                emit processStarted(card.gameId, kMethodSeenByPage);
                return;
            }
        }
        writeLog(LogInfo, kLogTag, "权限开启，但无游戏进程在运行，跳过进入陪玩");
        return;
    }
    const QString current = m_status.currentGameId();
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
    stop(PlayOrigin::Permission);
    emit processStopped(current);
}

QString PlaySession::detectRunningGameId() const
{
    const QList<game::GameCardData> cards = m_games.getAllCardData();
    writeLog(LogInfo, kFloatTag, "DetectRunningGameIdRealtime: 开始实时扫描, 网络配置游戏数=%d",
             int(cards.size()));
    for (const game::GameCardData& card : cards) {
        QString hit;
        for (const QString& name : card.processNames)
            if (game::GameLauncherTool::isProcessRunning(name)) {
                hit = name;
                break;
            }
        writeLog(LogInfo, kFloatTag,
                 "  -> game_id=%s, processNames=[%s], loginLauncher=[%s], running=%d, hit=%s",
                 qUtf8Printable(card.gameId), qUtf8Printable(card.processNames.join(u", ")),
                 qUtf8Printable(card.loginLauncherProcessName), int(!hit.isEmpty()),
                 qUtf8Printable(hit));
        if (!hit.isEmpty())
            return card.gameId;
    }
    writeLog(LogInfo, kFloatTag, "DetectRunningGameIdRealtime: 全表实时扫描无命中");
    return {};
}

PlaySession::AutoPlayRoute PlaySession::routeAutoPlay(const QString& gameId) const
{
    if (audioProbing())
        return AutoPlayRoute::Wait;
    if (!audioOutputMissing())
        return AutoPlayRoute::Go;
    writeLog(LogWarning, kPlayTag, "auto_rejected game=%s reason=no_output",
             qUtf8Printable(gameId));
    return AutoPlayRoute::Refused;
}

bool PlaySession::autoPlayWanted(bool launchRequested) const
{
    return UserConfig::isAutoGameModeEnabled() && !launchRequested && !m_status.playing();
}

bool PlaySession::mayAutoStart(const PageState& page, bool running) const
{
    return page.current && UserConfig::isAutoGameModeEnabled()
           && UserSession::instance().isLoggedIn() && running && !page.launchRequested
           && !m_status.playing();
}

bool PlaySession::mayResumeHeldStart(const QString& gameId, const PageState& page, bool running,
                                     bool ballStart) const
{
    const bool login = UserSession::instance().isLoggedIn();
    const bool idle = !m_status.playing();
    const bool allowed = ballStart ? !page.launchRequested : UserConfig::isAutoGameModeEnabled();
    if (page.current && login && running && idle && allowed)
        return true;
    writeLog(LogWarning, kPlayTag,
             "resume_rejected game=%s page=%d login=%d running=%d playing=%d allowed=%d",
             qUtf8Printable(gameId), page.current, login, running, !idle, allowed);
    return false;
}

PlaySession::SkillsGuide PlaySession::skillsGuideOnGameStart(const QString& gameId,
                                                             const SkillsGuidePage& page) const
{
    bool isNumber = false;
    if (gameId.trimmed().toInt(&isNumber) != kPbzGameId || !isNumber)
        return SkillsGuide::Skip;
    if (page.popupOpen)
        return SkillsGuide::Hold;
    if (page.shownThisLaunch) {
        writeLog(LogInfo, kPlayTag, "本次启动已完成技能引导，跳过重复弹窗: gameId=%s",
                 qUtf8Printable(gameId));
        return SkillsGuide::Skip;
    }
    if (page.startUnderWay || m_status.playing())
        return SkillsGuide::Skip;
    if (!UserSession::instance().isLoggedIn()) {
        writeLog(LogInfo, kPlayTag, "未登录，跳过技能引导弹窗: gameId=%s", qUtf8Printable(gameId));
        return SkillsGuide::Skip;
    }
    return SkillsGuide::Offer;
}

void PlaySession::waitForAudioOutput(const QObject* owner, std::function<void()> answered,
                                     std::function<void()> timedOut)
{
    AudioWait& wait = m_audioWaits[owner];
    disconnect(wait.probe);
    wait.answered = std::move(answered);
    wait.timedOut = std::move(timedOut);
    // Copies run: what they call may end the wait and drop it.
    wait.probe = connect(AudioDeviceWatcher::instance(), &AudioDeviceWatcher::initialOutputReady,
                         this, [this, owner] {
                             const auto found = m_audioWaits.find(owner);
                             if (found == m_audioWaits.end())
                                 return;
                             if (const std::function<void()> answered = found->second.answered)
                                 answered();
                         });
    if (!wait.timer) {
        wait.timer = new QTimer(this);
        wait.timer->setSingleShot(true);
        connect(wait.timer, &QTimer::timeout, this, [this, owner] {
            const auto found = m_audioWaits.find(owner);
            if (found == m_audioWaits.end())
                return;
            if (const std::function<void()> timedOut = std::exchange(found->second.timedOut, {}))
                timedOut();
        });
    }
    wait.timer->start(kAudioWaitMs);
}

void PlaySession::endAudioOutputWait(const QObject* owner)
{
    const auto found = m_audioWaits.find(owner);
    if (found == m_audioWaits.end())
        return;
    disconnect(found->second.probe);
    // The wait may end from its own timer's signal.
    found->second.timer->stop();
    found->second.timer->deleteLater();
    m_audioWaits.erase(found);
}

void PlaySession::noteAudioWait(const QString& gameId, bool waiting)
{
    apply(waiting ? PlayInput::AudioWaitBegan : PlayInput::AudioWaitEnded, gameId,
          PlayOrigin::DetectedByPage);
}

void PlaySession::onAutoPlaySwitched(bool enabled)
{
    if (!enabled) {
        if (m_hooks.dropAutoPlayWait)
            m_hooks.dropAutoPlayWait();
        else
            dropAutoPlayWait();
        return;
    }
    if (!isGameRunning({}) || m_status.playing())
        return;
    writeLog(LogInfo, "AutoGameMode",
             "Auto game ON × game running × not playing → wait for audio before StartPlaying");
    if (m_hooks.requestAutoPlay)
        m_hooks.requestAutoPlay({}, false);
    else
        requestAutoPlay({}, false);
}

bool PlaySession::skipsRepeatedStart(const QString& gameId, int method) const
{
    if (!m_status.playing() || m_status.currentGameId() != gameId)
        return false;
    writeLog(LogWarning, kReportTag,
             "OnGameProcessStarted 重复调用被跳过: game_id=%s, method=%d (该游戏已在陪玩)",
             qUtf8Printable(gameId), method);
    return true;
}

PlaySession::StartRoute PlaySession::routeStart(const QString& gameId, int method, bool pageCanWait)
{
    if (m_audio.probing && m_audio.probing()) {
        if (pageCanWait)
            return StartRoute::HandToPage;
        writeLog(LogWarning, kPlayTag, "coordinator_rejected game=%s reason=no_chat_page",
                 qUtf8Printable(gameId));
        m_status.emitPlayLaunchFinished();
        emit noticeRequested(
            {PlayNotice::Place::Ball, QString::fromUtf8("陪玩准备中，请稍后重试")});
        return StartRoute::Refused;
    }
    if (m_audio.missing && m_audio.missing()) {
        writeLog(LogWarning, kPlayTag, "coordinator_rejected game=%s method=%d reason=no_output",
                 qUtf8Printable(gameId), method);
        m_status.emitPlayLaunchFinished();
        emit noticeRequested(
            {PlayNotice::Place::Page, QString::fromUtf8("陪玩准备失败，请检查系统设置后重试")});
        return StartRoute::Refused;
    }
    return StartRoute::Go;
}

PlaySession::StartRoute PlaySession::requestStart(const QString& gameId, int method,
                                                  std::function<void()> resume)
{
    const bool pageCanWait = m_hooks.canHoldStart && m_hooks.canHoldStart();
    const StartRoute route = routeStart(gameId, method, pageCanWait);
    if (route != StartRoute::HandToPage)
        return route;
    const QPointer<PlaySession> self(this);
    auto rejected = [self] {
        if (self)
            self->m_status.emitPlayLaunchFinished();
    };
    if (m_hooks.holdStartForAudio)
        m_hooks.holdStartForAudio(gameId, std::move(resume), std::move(rejected));
    else
        beginBuddyPlay(gameId, std::move(resume), std::move(rejected));
    return route;
}

void PlaySession::setStartPage(StartPage page)
{
    m_page = std::move(page);
}

bool PlaySession::dropStartPage(const QObject* owner)
{
    if (m_page.owner != owner)
        return false;
    m_page = {};
    return true;
}

PlaySession::PageState PlaySession::pageState() const
{
    return {!m_page.shown || m_page.shown(), m_auto.launchRequested};
}

bool PlaySession::gameRuns(const QString& gameId) const
{
    return m_page.gameRunning ? m_page.gameRunning(gameId) : isGameRunning(gameId);
}

const char* PlaySession::mode() const
{
    return m_auto.onReady ? "manual" : "auto";
}

void PlaySession::showOnPageWindow(const char* words)
{
    emit noticeRequested({PlayNotice::Place::PageWindow, QString::fromUtf8(words)});
}

void PlaySession::noteLaunchIntent(const QString& gameId)
{
    m_auto.launchIntentGameId = gameId;
    m_auto.launchIntentMs = QDateTime::currentMSecsSinceEpoch();
}

void PlaySession::dropAutoPlayWait()
{
    if (m_auto.waitingForAudio && !m_auto.onReady && !m_auto.launchRequested)
        endAudioWait(true, QStringLiteral("auto_disabled"), false);
}

void PlaySession::endWaitForGame(const QString& gameId, bool anyKnownGameRunning)
{
    if (!m_auto.waitingForAudio && !m_auto.loadingActive)
        return;
    const bool forThisGame = m_auto.pendingGameId == gameId || m_auto.loadingGameId == gameId;
    const bool forAnyGame = m_auto.pendingGameId.isEmpty() && m_auto.loadingGameId.isEmpty();
    if (forThisGame || (forAnyGame && !anyKnownGameRunning))
        endAudioWait(true, QStringLiteral("game_stopped"), false);
}

void PlaySession::requestAutoPlay(const QString& gameId, bool fromPage)
{
    if (!autoPlayWanted(m_auto.launchRequested))
        return;
    if (!m_auto.waitingForAudio) {
        switch (routeAutoPlay(gameId)) {
        case AutoPlayRoute::Wait:
            m_auto.waitingForAudio = true;
            m_auto.pendingGameId = gameId;
            m_auto.fromPage = fromPage;
            noteAudioWait(gameId, true);
            beginAudioWait();
            return;
        case AutoPlayRoute::Refused:
            showOnPageWindow(kNoOutput);
            return;
        case AutoPlayRoute::Go:
            startAutoPlay(gameId, fromPage);
            return;
        }
        return;
    }
    if (m_auto.onReady)
        return;
    if (m_auto.pendingGameId.isEmpty()) {
        m_auto.pendingGameId = gameId;
        m_auto.loadingGameId = gameId;
    }
    m_auto.fromPage = m_auto.fromPage || fromPage;
    if (!audioProbing())
        onAudioProbeReady();
}

void PlaySession::beginBuddyPlay(const QString& gameId, std::function<void()> onReady,
                                 std::function<void()> onRejected)
{
    if (m_auto.waitingForAudio && m_auto.onReady)
        return;
    if (m_auto.launchRequested || m_status.playing()) {
        if (onRejected)
            onRejected();
        return;
    }
    const bool wasWaiting = m_auto.waitingForAudio;
    m_auto.waitingForAudio = true;
    m_auto.pendingGameId = gameId;
    if (wasWaiting)
        m_auto.loadingGameId = gameId;
    m_auto.fromPage = false;
    m_auto.onReady = std::move(onReady);
    m_auto.onRejected = std::move(onRejected);
    m_auto.coordinatorFlow = true;
    if (!wasWaiting)
        noteAudioWait(gameId, true);
    if (!audioProbing())
        onAudioProbeReady();
    else if (!wasWaiting)
        beginAudioWait();
}

void PlaySession::beginAudioWait()
{
    m_auto.waitClock.start();
    static_assert(kAudioWaitMs == 30000, "the wait's log line names its length");
    writeLog(LogInfo, kPlayTag, "wait_begin game=%s mode=%s timeoutMs=30000 windowVisible=%d",
             text(m_auto.pendingGameId).constData(), mode(),
             m_page.windowVisible && m_page.windowVisible() ? 1 : 0);
    m_auto.loadingGameId = m_auto.pendingGameId;
    m_auto.loadingActive = true;
    emit loadingChanged(true);
    waitForAudioOutput(
        this, [this] { onAudioProbeReady(); },
        [this] {
            endAudioWait(true, QStringLiteral("timeout"), false);
            showOnPageWindow("开启陪玩失败，请稍后再试");
        });
    if (!audioProbing())
        onAudioProbeReady();
}

void PlaySession::startLoadingTimer()
{
    if (!m_auto.loadingTimer) {
        m_auto.loadingTimer = new QTimer(this);
        m_auto.loadingTimer->setSingleShot(true);
        connect(m_auto.loadingTimer, &QTimer::timeout, this, [this] {
            writeLog(LogWarning, kPlayTag, "launch_loading_timeout game=%s",
                     text(m_auto.loadingGameId).constData());
            endAudioWait(false, QStringLiteral("launch_timeout"), false);
        });
    }
    m_auto.loadingTimer->start(kLoadingMs);
}

void PlaySession::onAudioProbeReady()
{
    if (!m_auto.waitingForAudio)
        return;
    const QString gameId = m_auto.pendingGameId;
    const bool fromPage = m_auto.fromPage;
    std::function<void()> onReady = std::exchange(m_auto.onReady, {});
    std::function<void()> onRejected = std::exchange(m_auto.onRejected, {});
    const bool missingOutput = audioOutputMissing();
    const char* modeText = onReady ? "manual" : "auto";
    // Observers hear the wait end only after the start it held was asked for, so that it goes
    // from waiting to starting without passing through idle.
    m_auto.holdWaitEnd = true;
    endAudioWait(false, QStringLiteral("probe_ready"), true);
    m_auto.holdWaitEnd = false;
    const QPointer<PlaySession> self(this);
    const auto announceWaitEnd = qScopeGuard([self, gameId] {
        if (self)
            self->noteAudioWait(gameId, false);
    });

    auto closeLoading = [this, &gameId] {
        if (m_auto.loadingActive
            && (m_auto.loadingGameId.isEmpty() || m_auto.loadingGameId == gameId)) {
            writeLog(LogInfo, kPlayTag, "loading_end game=%s started=%d", text(gameId).constData(),
                     0);
            endAudioWait(false, QStringLiteral("start_failed"), false);
        }
    };
    if (mayResumeHeldStart(gameId, pageState(), gameRuns(gameId), bool(onReady))) {
        if (!missingOutput) {
            if (m_auto.loadingActive)
                startLoadingTimer();
            if (onReady)
                onReady();
            else
                startAutoPlay(gameId, fromPage);
            return;
        }
        writeLog(LogWarning, kPlayTag, "resume_no_output game=%s mode=%s", text(gameId).constData(),
                 modeText);
        closeLoading();
        showOnPageWindow(kNoOutput);
    } else {
        closeLoading();
    }
    if (onRejected)
        onRejected();
}

void PlaySession::endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading)
{
    if (m_auto.waitingForAudio)
        writeLog(
            LogInfo, kPlayTag,
            "wait_end game=%s mode=%s reason=%s elapsedMs=%lld notifyCancelled=%d",
            text(m_auto.pendingGameId).constData(), mode(), text(reason).constData(),
            static_cast<long long>(m_auto.waitClock.isValid() ? m_auto.waitClock.elapsed() : -1),
            notifyRejected ? 1 : 0);
    std::function<void()> onRejected = std::exchange(m_auto.onRejected, {});
    m_auto.onReady = {};
    const bool wasWaiting = std::exchange(m_auto.waitingForAudio, false);
    const QString waitedFor = std::exchange(m_auto.pendingGameId, {});
    m_auto.fromPage = false;
    m_auto.waitClock.invalidate();
    endAudioOutputWait(this);
    if (!keepLoading) {
        if (m_auto.loadingTimer)
            m_auto.loadingTimer->stop();
        const bool wasLoading = std::exchange(m_auto.loadingActive, false);
        m_auto.coordinatorFlow = false;
        m_auto.loadingGameId.clear();
        if (wasLoading)
            emit loadingChanged(false);
    }
    if (wasWaiting && !m_auto.holdWaitEnd)
        noteAudioWait(waitedFor, false);
    if (notifyRejected && onRejected)
        onRejected();
}

GameInMethod PlaySession::gameInMethod(const QString& gameId, bool fromPage)
{
    if (!fromPage)
        return GameInMethod::NotFromPage;
    if (m_auto.launchIntentGameId.isEmpty() || m_auto.launchIntentGameId != gameId)
        return GameInMethod::DetectedByPage;
    const qint64 at = std::exchange(m_auto.launchIntentMs, 0);
    m_auto.launchIntentGameId.clear();
    if (at > 0 && QDateTime::currentMSecsSinceEpoch() - at <= kLaunchIntentMs)
        return GameInMethod::LaunchedByPage;
    writeLog(LogInfo, kPlayTag, "对话页启动意图已过期，按自动检测上报 (game=%s)",
             text(gameId).constData());
    return GameInMethod::DetectedByPage;
}

void PlaySession::startAutoPlay(const QString& gameId, bool fromPage)
{
    if (!mayAutoStart(pageState(), gameRuns(gameId))) {
        endPlayLoading(gameId, false);
        return;
    }
    m_auto.launchRequested = true;
    const GameInMethod how = gameInMethod(gameId, fromPage);
    const int method = int(how);
    const PlayOrigin origin = how == GameInMethod::LaunchedByPage ? PlayOrigin::LaunchedByPage
                              : how == GameInMethod::NotFromPage  ? PlayOrigin::Settings
                                                                  : PlayOrigin::DetectedByPage;
    const QPointer<PlaySession> self(this);
    start(gameId, origin, [self, gameId, method, fromPage](bool started) {
        if (!self)
            return;
        self->m_auto.launchRequested = false;
        if (!started)
            writeLog(LogInfo, kPlayTag, "游戏【%s】未授权", text(gameId).constData());
        if (started && fromPage) {
            writeLog(LogInfo, kPlayTag,
                     "[FloatWindow] 游戏启动: %s, floatSwitch=%s → 进入陪玩模式, 强制展示悬浮窗",
                     text(gameId).constData(), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
            emit self->autoPlayStarted(gameId, method);
        }
        if (self)
            self->endPlayLoading(gameId, started);
    });
}

void PlaySession::endPlayLoading(const QString& gameId, bool started)
{
    if (!m_auto.loadingActive
        || (!m_auto.loadingGameId.isEmpty() && m_auto.loadingGameId != gameId))
        return;
    if (started
        && (!m_status.playing()
            || (!m_auto.loadingGameId.isEmpty()
                && m_auto.loadingGameId != m_status.currentGameId())))
        return;
    writeLog(LogInfo, kPlayTag, "loading_end game=%s started=%d", text(gameId).constData(),
             started ? 1 : 0);
    endAudioWait(false, started ? QStringLiteral("playing") : QStringLiteral("start_failed"),
                 false);
}

void PlaySession::start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done)
{
    m_origin = origin;
    m_startingGameId = gameId;
    apply(PlayInput::StartRequested, gameId, origin);
    const QPointer<PlaySession> self(this);
    m_status.StartPlaying(nullptr, gameId, [self, done = std::move(done)](bool started) {
        // A refusal that came before the launch was announced still ends the start.
        if (self && !started && !self->m_status.playing())
            self->apply(PlayInput::StartRefused, {}, self->m_origin);
        if (done)
            done(started);
    });
}

void PlaySession::stop(PlayOrigin origin)
{
    m_origin = origin;
    // A launch under way is ended by the record's own word, once the question it asked answers.
    const bool launching = m_state == PlayState::Preparing || m_state == PlayState::Starting;
    if (!launching)
        apply(PlayInput::StopAsked, m_status.currentGameId(), origin);
    m_status.StopPlaying();
    if (!launching && !m_status.playing())
        apply(PlayInput::PlayingEnded, {}, origin);
}

void PlaySession::onPlayingChanged(bool playing)
{
    apply(playing ? PlayInput::PlayingBegan : PlayInput::PlayingEnded,
          playing ? m_status.currentGameId() : QString(), m_origin);
}

void PlaySession::onLaunchStateChanged(bool launching)
{
    if (launching) {
        apply(PlayInput::StartAsked, m_startingGameId, m_origin);
        return;
    }
    if (m_status.playing())
        return;
    if (m_state == PlayState::Idle) {
        // A start refused before the session heard of it: what waits for a start stops waiting.
        emit stateChanged(m_state, m_gameId);
        return;
    }
    apply(PlayInput::StartRefused, m_gameId, m_origin);
}

void PlaySession::apply(PlayInput input, const QString& gameId, PlayOrigin origin)
{
    const PlayState next = nextPlayState(m_state, input);
    // A start names its game before the session has one: keep the name the state began with.
    QString nextGame = next == PlayState::Idle ? QString() : gameId.isEmpty() ? m_gameId : gameId;
    if (next == m_state && nextGame == m_gameId)
        return;
    m_state = next;
    m_gameId = std::move(nextGame);
    m_origin = origin;
    emit stateChanged(m_state, m_gameId);
}

}
