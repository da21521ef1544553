/*
 * Turns game process events, permission changes, audio output answers and the play record's
 * signals into one play state with a game and an origin. State changes go through apply, which
 * asks nextPlayState for the next state and emits stateChanged when the state or game differs.
 * Automatic starts run in m_autoStart, which sees the session through a small adapter and comes
 * back through start. A start by hand goes through requestStart, which lets it go, refuses it, or
 * holds it until the audio output has answered. The origin and the starting game must be stored
 * before the play record is called, because its signals read them back.
 */
#include "game/PlaySession.h"

#include "audio/devices/AudioOutputProbe.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlayFollow.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "game/detect/ProcessSnapshot.h"
#include "game/launch/GameLauncherTool.h"
#include "game/pbz/PbzModInstaller.h"
#include "net/UserSession.h"

#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "ChatMainPage";
constexpr const char* kReportTag = "FloatReport";
constexpr const char* kPlayTag = "PlayFlow";
/// The ball's scan for a game to start is written under the float window's tag.
constexpr const char* kFloatTag = "FloatWindowCoordinator";
// The method number sent with processStarted when a permission grant finds a game already running.
constexpr int kMethodSeenByPage = 3;

// Decodes the configured names from UTF-8 bytes into the strings the process search takes.
QStringList namesOf(const game::ProcessGameInfo& game)
{
    QStringList names;
    for (const QByteArray& name : game.processNames)
        names.append(QString::fromUtf8(name));
    return names;
}

}

/// The session as its automatic start sees it: its decisions, its wait for the audio output under
/// the session's own name, and its signals.
class PlaySession::AutoStartSession final : public AutoPlayStart::Session {
public:
    // The adapter keeps a plain reference; the session owns the adapter, so it must not be handed
    // to anything that outlives the session.
    explicit AutoStartSession(PlaySession& session)
        : m_session(session)
    {
    }

    bool wanted(bool launchRequested) const override
    {
        return m_session.autoPlayWanted(launchRequested);
    }
    AutoPlayStart::Route route(const QString& gameId) const override
    {
        return m_session.routeAutoPlay(gameId);
    }
    bool probing() const override { return m_session.audioProbing(); }
    bool outputMissing() const override { return m_session.audioOutputMissing(); }
    bool mayStart(const QString& gameId) const override
    {
        // The page state and the running check are read at the moment of the call, so a decision
        // made after a wait uses fresh values, not those from before it.
        return m_session.mayAutoStart(m_session.pageState(), m_session.gameRuns(gameId));
    }
    bool mayResume(const QString& gameId, bool ballStart) const override
    {
        return m_session.mayResumeHeldStart(gameId, m_session.pageState(),
                                            m_session.gameRuns(gameId), ballStart);
    }
    bool pageWindowVisible() const override
    {
        // With no page registered the callback is empty and the answer is false.
        return m_session.m_page.windowVisible && m_session.m_page.windowVisible();
    }
    bool playing() const override { return m_session.m_status.playing(); }
    QString playingGameId() const override { return m_session.m_status.currentGameId(); }
    void waitForProbe(std::function<void()> answered, std::function<void()> timedOut) override
    {
        static_assert(kAudioWaitMs == 30000, "the wait's log line names its length");
        m_session.waitForAudioOutput(&m_session, std::move(answered), std::move(timedOut));
    }
    void endProbeWait() override { m_session.endAudioOutputWait(&m_session); }
    void waitChanged(const QString& gameId, bool waiting) override
    {
        m_session.noteAudioWait(gameId, waiting);
    }
    void loadingChanged(bool active) override { emit m_session.loadingChanged(active); }
    void showOnPageWindow(const QString& text) override { m_session.showOnPageWindow(text); }
    void start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done) override
    {
        m_session.start(gameId, origin, std::move(done));
    }
    void pageStarted(const QString& gameId, GameInMethod method) override
    {
        // The signal carries a plain int, hence the cast from the enum.
        emit m_session.processStarted(gameId, int(method));
    }

private:
    PlaySession& m_session;
};

// The status, game list and audio probe are held by reference and must outlive the session. The
// adapter is dereferenced to build m_autoStart, so m_autoStartSession has to be declared before it
// in the class: members are built in declaration order, not in the order of this list.
PlaySession::PlaySession(buddy::BuddyPlayStatus& status, game::GameListManager& games,
                         AudioOutputProbe& audio, QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_games(games)
    , m_audioProbe(audio)
    , m_audio{[&audio] { return audio.probing(); }, [&audio] { return audio.missing(); }}
    , m_autoStartSession(std::make_unique<AutoStartSession>(*this))
    , m_autoStart(std::make_unique<AutoPlayStart>(*m_autoStartSession))
    , m_follow(std::make_unique<PlayFollow>(*this))
{
    connect(&m_status, &buddy::BuddyPlayStatus::playingChanged, this,
            &PlaySession::onPlayingChanged);
    connect(&m_status, &buddy::BuddyPlayStatus::playLaunchStateChanged, this,
            &PlaySession::onLaunchStateChanged);
    // Play may already be on when the session is made. No playingChanged will come for that, so
    // the state is brought up to date by hand.
    if (m_status.playing())
        apply(PlayInput::PlayingBegan, m_status.currentGameId(), m_origin);
}

// Defined here, where AutoStartSession is a complete type, because unique_ptr needs that to delete
// it.
PlaySession::~PlaySession() = default;

// Looks up the process names of one game and asks whether one of them runs. An empty id asks about
// all configured games at once, which is how callers learn whether some game is still running.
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
    // Falls back to the names of every configured game when the id is empty or unknown. A game
    // that is known but has no process names does not fall back: its list stays empty and the
    // answer is false.
    if (names.isEmpty() && (gameId.isEmpty() || !game::findProcessGameInfo(gameId))) {
        for (const game::ProcessGameInfo& each : games)
            names += namesOf(each);
    }
    return !names.isEmpty() && !game::ProcessMonitor::findRunningProcesses(names).isEmpty();
}

// The strict form of isGameRunning: an empty id, an unknown id or a game without process names
// answers false, with no fallback to other games.
bool PlaySession::isGameStillRunning(const QString& gameId)
{
    if (gameId.isEmpty())
        return false;
    const std::optional<game::ProcessGameInfo> game = game::findProcessGameInfo(gameId);
    if (!game || game->processNames.isEmpty())
        return false;
    return !game::ProcessMonitor::findRunningProcesses(namesOf(*game)).isEmpty();
}

// Lets a float window take over starting and detection. The entry is used only while its context
// is set, and each callback may be left empty; the session's own follow or scan then does that
// part.
void PlaySession::setFloatEntry(QObject* context, FloatEntry entry)
{
    m_floatEntryContext = context;
    m_floatEntry = std::move(entry);
}

void PlaySession::followStartPlay()
{
    if (m_floatEntryContext && m_floatEntry.startPlay)
        m_floatEntry.startPlay();
    else
        m_follow->startPlay();
}

QString PlaySession::followDetectRunningGame() const
{
    if (m_floatEntryContext && m_floatEntry.detectRunningGame)
        return m_floatEntry.detectRunningGame();
    return detectRunningGameId();
}

void PlaySession::togglePlay(PlayOrigin origin)
{
    m_follow->toggle(origin);
}

// Answers true when nothing is known against a launch: an empty id, an unknown game or one without
// process names. Just the first configured name is looked for, so with names A and B a running B
// alone still allows the launch.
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
    // The process event has already gone out by now. A hook that answers true takes over this
    // start, so no automatic start is requested for it.
    if (m_hooks.maybeShowSkillsGuideOnGameStart && m_hooks.maybeShowSkillsGuideOnGameStart(gameId))
        return;
    if (UserConfig::isAutoGameModeEnabled()) {
        // The automatic start is the page's: with no chat page, a seen game starts nothing.
        if (m_page.owner)
            requestAutoPlay(gameId, true);
        return;
    }
    writeLog(LogInfo, kLogTag, "Auto game mode disabled, skip auto-start buddy for game %s",
             qUtf8Printable(gameId));
}

void PlaySession::onGameStopped(const QString& gameId)
{
    writeLog(LogInfo, kLogTag, "游戏停止: %s", qUtf8Printable(gameId));
    // One game can have several configured processes. When one ends while another still runs, the
    // event reports the game as running and play, guide and automatic start are left alone.
    const bool stillRunning = isGameRunning(gameId);
    emit gameProcessStateChanged(gameId, stillRunning);
    if (stillRunning) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 仍有已配置进程在运行，跳过结束陪玩",
                 qUtf8Printable(gameId));
        return;
    }
    if (gameId.trimmed().toInt() == kPbzGameId && m_hooks.clearSkillsGuideDone)
        m_hooks.clearSkillsGuideDone();
    // The empty id asks whether any configured game still runs, not just the one that stopped.
    m_autoStart->endForGame(gameId, isGameRunning({}));

    const QString current = m_status.currentGameId();
    // Only a different, named game keeps play going: if 7 is being played and 5 stops, just the
    // process event is passed on. An empty current id takes the stop branch too.
    if (!current.isEmpty() && current != gameId) {
        writeLog(LogInfo, kLogTag, "游戏停止: %s 非当前陪玩游戏(%s)，跳过结束陪玩，仅转发进程事件",
                 qUtf8Printable(gameId), qUtf8Printable(current));
    } else {
        stop(PlayOrigin::GameStopped);
        writeLog(LogInfo, kLogTag, "[FloatWindow] 游戏停止: %s, floatSwitch=%s → 退出陪玩模式",
                 qUtf8Printable(gameId), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
    }
    // Sent whether or not play was stopped, but not when another process of the game is still
    // running, since that case returned earlier.
    emit processStopped(gameId);
}

void PlaySession::onScreenPermissionChanged(bool granted)
{
    writeLog(LogInfo, kLogTag, "画面共享权限变化: granted=%s", granted ? "true" : "false");
    if (granted) {
        // Announces the first running game in card order and stops looking, so with several games
        // running the list order decides.
        for (const game::GameCardData& card : m_games.getAllCardData()) {
            if (isGameRunning(card.gameId)) {
                emit processStarted(card.gameId, kMethodSeenByPage);
                return;
            }
        }
        writeLog(LogInfo, kLogTag, "权限开启，但无游戏进程在运行，跳过进入陪玩");
        return;
    }
    // Copied before anything is stopped, because the record may no longer name the game when
    // processStopped is emitted at the end.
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
    // One snapshot is passed to every check of the scan instead of taking a new one for each name.
    game::ProcessSnapshot processes = game::ProcessSnapshot::ofSystem();
    for (const game::GameCardData& card : cards) {
        // The first card with a running process wins, and within it the first matching name. The
        // login launcher's name is only logged: it makes no hit unless it is also among
        // processNames.
        QString hit;
        for (const QString& name : card.processNames)
            if (game::GameLauncherTool::isProcessRunning(name, processes)) {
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

// The probe is asked first, so the missing flag is not consulted until there is an answer. Unlike
// routeStart, a refusal here is only logged, with no notice to the user.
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

// Checks a held start again after its wait. A ball start does not need automatic mode but is
// refused when a launch has been requested; an automatic start needs the mode to be still on and
// ignores the launch request. With the mode off and no launch requested, a ball start resumes
// while an automatic one is logged with allowed=0.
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
    // toInt gives 0 for text that is not a number, so the flag is checked along with the value.
    if (gameId.trimmed().toInt(&isNumber) != kPbzGameId || !isNumber)
        return SkillsGuide::Skip;
    // Comes before the other checks, so a further start event while the popup is open is held
    // instead of skipped.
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

// Keeps one wait per owner, keyed by address. A second call for the same owner replaces both
// callbacks and starts the full time again. Neither an answer nor a timeout removes the wait: the
// owner has to call endAudioOutputWait.
void PlaySession::waitForAudioOutput(const QObject* owner, std::function<void()> answered,
                                     std::function<void()> timedOut)
{
    AudioWait& wait = m_audioWaits[owner];
    // Drops the connection of an earlier wait, which would otherwise call the new callback a
    // second time. For a new entry the connection is empty and this does nothing.
    disconnect(wait.probe);
    wait.answered = std::move(answered);
    wait.timedOut = std::move(timedOut);
    // Copies run: what they call may end the wait and drop it.
    wait.probe = m_audioProbe.whenAnswered(this, [this, owner] {
        const auto found = m_audioWaits.find(owner);
        if (found == m_audioWaits.end())
            return;
        if (const std::function<void()> answered = found->second.answered)
            answered();
    });
    // The timer is made once per wait and reused by later calls. Its handler looks the owner up
    // again instead of keeping a reference to the entry, which may be gone by then.
    if (!wait.timer) {
        wait.timer = new QTimer(this);
        wait.timer->setSingleShot(true);
        connect(wait.timer, &QTimer::timeout, this, [this, owner] {
            const auto found = m_audioWaits.find(owner);
            if (found == m_audioWaits.end())
                return;
            // Taking the callback out of the entry makes the timeout report once, and keeps the
            // function alive in a local while it runs, even if it ends the wait and the entry is
            // erased.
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
    // Deleting the timer directly could destroy it while its timeout signal is still being
    // delivered.
    found->second.timer->deleteLater();
    m_audioWaits.erase(found);
}

// Shows the wait in the play state, so listeners of stateChanged learn of it like any other step.
// The origin is DetectedByPage for both the beginning and the end.
void PlaySession::noteAudioWait(const QString& gameId, bool waiting)
{
    apply(waiting ? PlayInput::AudioWaitBegan : PlayInput::AudioWaitEnded, gameId,
          PlayOrigin::DetectedByPage);
}

void PlaySession::onAutoPlaySwitched(bool enabled)
{
    // Switching off gives up a waiting start but does not stop play that is already on.
    if (!enabled) {
        dropAutoPlayWait();
        return;
    }
    if (!isGameRunning({}) || m_status.playing())
        return;
    writeLog(LogInfo, "AutoGameMode",
             "Auto game ON × game running × not playing → wait for audio before StartPlaying");
    // The empty id means no particular game: the check above only found that some configured game
    // runs.
    if (m_page.owner)
        requestAutoPlay({}, false);
}

// Guards against a second process event for the game already being played. A start for another
// game is let through: with 7 playing, 7 is skipped and 5 is not.
bool PlaySession::skipsRepeatedStart(const QString& gameId, int method) const
{
    if (!m_status.playing() || m_status.currentGameId() != gameId)
        return false;
    writeLog(LogWarning, kReportTag,
             "OnGameProcessStarted 重复调用被跳过: game_id=%s, method=%d (该游戏已在陪玩)",
             qUtf8Printable(gameId), method);
    return true;
}

// Decides a start by the audio output. An unanswered probe hands the start to a page that can hold
// it and refuses it otherwise; a missing output refuses it in any case. Both refusals end the
// launch in the record before the notice goes out, and a check that was not supplied counts as no.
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

// With HandToPage the start is held, and resume is the callback handed over for when it may go on.
// With Go or Refused, resume is dropped uncalled, so on Go the caller must make the start itself.
PlaySession::StartRoute PlaySession::requestStart(const QString& gameId, int method,
                                                  std::function<void()> resume)
{
    const bool pageCanWait = m_hooks.canHoldStart && m_hooks.canHoldStart();
    const StartRoute route = routeStart(gameId, method, pageCanWait);
    if (route != StartRoute::HandToPage)
        return route;
    // The rejection may come long after this call, so it must not rely on the session still being
    // there.
    const QPointer<PlaySession> self(this);
    auto rejected = [self] {
        if (self)
            self->m_status.emitPlayLaunchFinished();
    };
    beginBuddyPlay(gameId, std::move(resume), std::move(rejected));
    return route;
}

void PlaySession::setStartPage(StartPage page)
{
    m_page = std::move(page);
}

// Clears the page only for the owner that registered it, so an old page that closes after a new
// one has registered does not remove the new one's callbacks.
bool PlaySession::dropStartPage(const QObject* owner)
{
    if (m_page.owner != owner)
        return false;
    m_page = {};
    return true;
}

// With no page, or one without a shown callback, the page counts as not current, which makes
// mayAutoStart and mayResumeHeldStart refuse.
PlaySession::PageState PlaySession::pageState() const
{
    return {m_page.shown && m_page.shown(), m_autoStart->launchRequested()};
}

// The page's own check takes precedence; without one the processes are searched.
bool PlaySession::gameRuns(const QString& gameId) const
{
    return m_page.gameRunning ? m_page.gameRunning(gameId) : isGameRunning(gameId);
}

void PlaySession::showOnPageWindow(const QString& words)
{
    emit noticeRequested({PlayNotice::Place::PageWindow, words});
}

void PlaySession::noteLaunchIntent(const QString& gameId)
{
    m_autoStart->noteLaunchIntent(gameId);
}

void PlaySession::dropAutoPlayWait()
{
    m_autoStart->dropWait();
}

void PlaySession::requestAutoPlay(const QString& gameId, bool fromPage)
{
    m_autoStart->request(gameId, fromPage);
}

void PlaySession::beginBuddyPlay(const QString& gameId, std::function<void()> onReady,
                                 std::function<void()> onRejected)
{
    m_autoStart->holdBallStart(gameId, std::move(onReady), std::move(onRejected));
}

void PlaySession::endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading)
{
    m_autoStart->endWait(notifyRejected, reason, keepLoading);
}

void PlaySession::endPlayLoading(const QString& gameId, bool started)
{
    m_autoStart->endLoading(gameId, started);
}

void PlaySession::start(const QString& gameId, PlayOrigin origin, std::function<void(bool)> done)
{
    // Both are set before StartPlaying because onLaunchStateChanged reads them when the record
    // announces the launch, which carries no game id.
    m_origin = origin;
    m_startingGameId = gameId;
    apply(PlayInput::StartRequested, gameId, origin);
    const QPointer<PlaySession> self(this);
    m_status.StartPlaying(nullptr, gameId, [self, done = std::move(done)](bool started) {
        // A refusal that came before the launch was announced still ends the start.
        if (self && !started && !self->m_status.playing())
            self->apply(PlayInput::StartRefused, {}, self->m_origin);
        // The caller is answered even if the session was destroyed in the meantime; only the state
        // update above depends on it.
        if (done)
            done(started);
    });
}

void PlaySession::stop(PlayOrigin origin)
{
    m_origin = origin;
    // A launch under way is ended by the record's own word: its end answers the start.
    const bool launching = m_state == PlayState::Preparing || m_state == PlayState::Starting;
    if (!launching)
        apply(PlayInput::StopAsked, m_status.currentGameId(), origin);
    m_status.StopPlaying();
    // When the record was not playing, no playingChanged need follow, so the end is applied here.
    // If the signal already brought the state to its end, apply sees no difference and emits
    // nothing.
    if (!launching && !m_status.playing())
        apply(PlayInput::PlayingEnded, {}, origin);
}

void PlaySession::setPlaying(bool playing, PlayOrigin origin)
{
    // Setting the same value again must not change the origin of play that is under way. The
    // origin is stored before the call because onPlayingChanged reads it.
    if (m_status.playing() != playing)
        m_origin = origin;
    m_status.SetPlaying(playing);
}

void PlaySession::refuseStart(PlayOrigin origin)
{
    m_origin = origin;
    m_status.emitPlayLaunchFinished();
}

bool PlaySession::followGameWindow(platform::WindowHandle window)
{
    return m_status.ensureCapturer(window);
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
    // A launch that ends with play on has succeeded, and onPlayingChanged reports that. Only an
    // end without play is a refusal.
    if (m_status.playing())
        return;
    if (m_state == PlayState::Idle) {
        // A start refused before the session heard of it: what waits for a start stops waiting.
        emit stateChanged(m_state, m_gameId);
        return;
    }
    apply(PlayInput::StartRefused, m_gameId, m_origin);
}

// The one place where state and game change together. Idle never has a game; otherwise an empty id
// keeps the current one. With game 7 held, an input without an id leaves 7 in place, and a step to
// Idle clears it.
void PlaySession::apply(PlayInput input, const QString& gameId, PlayOrigin origin)
{
    const PlayState next = nextPlayState(m_state, input);
    // A start names its game before the session has one: keep the name the state began with.
    QString nextGame = next == PlayState::Idle ? QString() : gameId.isEmpty() ? m_gameId : gameId;
    // A different origin alone is neither announced nor stored here.
    if (next == m_state && nextGame == m_gameId)
        return;
    // State, game and origin are all stored before the signal, so a slot that reads the session or
    // calls back into it finds the new values.
    m_state = next;
    m_gameId = std::move(nextGame);
    m_origin = origin;
    emit stateChanged(m_state, m_gameId);
}

}
