#include "game/AutoPlayStart.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"

#include <QDateTime>
#include <QPointer>
#include <QScopeGuard>

namespace lumiaro {
namespace {

constexpr const char* kPlayTag = "PlayFlow";
constexpr char kNoOutput[] = "开启陪玩失败：未发现可用音频输出设备，请稍后再试";

QByteArray text(const QString& value)
{
    return value.toUtf8();
}

}

AutoPlayStart::AutoPlayStart(Session& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
{
    m_loadingTimer.setSingleShot(true);
    connect(&m_loadingTimer, &QTimer::timeout, this, [this] {
        writeLog(LogWarning, kPlayTag, "launch_loading_timeout game=%s",
                 text(m_loadingGameId).constData());
        endWait(false, QStringLiteral("launch_timeout"), false);
    });
}

const char* AutoPlayStart::mode() const
{
    return m_onReady ? "manual" : "auto";
}

void AutoPlayStart::noteLaunchIntent(const QString& gameId)
{
    m_launchIntentGameId = gameId;
    m_launchIntentMs = QDateTime::currentMSecsSinceEpoch();
}

void AutoPlayStart::dropWait()
{
    if (!m_onReady && !m_ballFlow)
        endWait(true, QStringLiteral("auto_disabled"), false);
}

void AutoPlayStart::endForGame(const QString& gameId, bool anyKnownGameRunning)
{
    if (!m_waitingForAudio && !m_loadingActive)
        return;
    const bool forThisGame = m_pendingGameId == gameId || m_loadingGameId == gameId;
    const bool forAnyGame = m_pendingGameId.isEmpty() && m_loadingGameId.isEmpty();
    if (forThisGame || (forAnyGame && !anyKnownGameRunning))
        endWait(true, QStringLiteral("game_stopped"), false);
}

void AutoPlayStart::request(const QString& gameId, bool fromPage)
{
    if (!m_session.wanted(m_launchRequested))
        return;
    if (!m_waitingForAudio) {
        switch (m_session.route(gameId)) {
        case Route::Wait:
            m_waitingForAudio = true;
            m_pendingGameId = gameId;
            m_fromPage = fromPage;
            m_session.waitChanged(gameId, true);
            beginWait();
            return;
        case Route::Refused:
            m_session.showOnPageWindow(QString::fromUtf8(kNoOutput));
            return;
        case Route::Go:
            startPlay(gameId, fromPage);
            return;
        }
        return;
    }
    if (m_onReady)
        return;
    if (m_pendingGameId.isEmpty()) {
        m_pendingGameId = gameId;
        m_loadingGameId = gameId;
    }
    m_fromPage = m_fromPage || fromPage;
    if (!m_session.probing())
        onProbeReady();
}

void AutoPlayStart::holdBallStart(const QString& gameId, std::function<void()> onReady,
                                  std::function<void()> onRejected)
{
    if (m_waitingForAudio && m_onReady)
        return;
    if (m_launchRequested || m_session.playing()) {
        if (onRejected)
            onRejected();
        return;
    }
    const bool wasWaiting = m_waitingForAudio;
    m_waitingForAudio = true;
    m_pendingGameId = gameId;
    if (wasWaiting)
        m_loadingGameId = gameId;
    m_fromPage = false;
    m_onReady = std::move(onReady);
    m_onRejected = std::move(onRejected);
    m_ballFlow = true;
    if (!wasWaiting)
        m_session.waitChanged(gameId, true);
    if (!m_session.probing())
        onProbeReady();
    else if (!wasWaiting)
        beginWait();
}

void AutoPlayStart::beginWait()
{
    m_waitClock.start();
    writeLog(LogInfo, kPlayTag, "wait_begin game=%s mode=%s timeoutMs=30000 windowVisible=%d",
             text(m_pendingGameId).constData(), mode(), m_session.pageWindowVisible() ? 1 : 0);
    m_loadingGameId = m_pendingGameId;
    m_loadingActive = true;
    m_session.loadingChanged(true);
    m_session.waitForProbe([this] { onProbeReady(); },
                           [this] {
                               endWait(true, QStringLiteral("timeout"), false);
                               m_session.showOnPageWindow(
                                   QString::fromUtf8("开启陪玩失败，请稍后再试"));
                           });
    if (!m_session.probing())
        onProbeReady();
}

void AutoPlayStart::onProbeReady()
{
    if (!m_waitingForAudio)
        return;
    const QString gameId = m_pendingGameId;
    const bool fromPage = m_fromPage;
    std::function<void()> onReady = std::exchange(m_onReady, {});
    std::function<void()> onRejected = std::exchange(m_onRejected, {});
    const bool missingOutput = m_session.outputMissing();
    const char* modeText = onReady ? "manual" : "auto";
    // Observers hear the wait end only after the start it held was asked for, so that it goes
    // from waiting to starting without passing through idle.
    m_holdWaitEnd = true;
    endWait(false, QStringLiteral("probe_ready"), true);
    m_holdWaitEnd = false;
    const QPointer<AutoPlayStart> self(this);
    const auto announceWaitEnd = qScopeGuard([self, gameId] {
        if (self)
            self->m_session.waitChanged(gameId, false);
    });

    auto closeLoading = [this, &gameId] {
        if (m_loadingActive && (m_loadingGameId.isEmpty() || m_loadingGameId == gameId)) {
            writeLog(LogInfo, kPlayTag, "loading_end game=%s started=%d", text(gameId).constData(),
                     0);
            endWait(false, QStringLiteral("start_failed"), false);
        }
    };
    if (m_session.mayResume(gameId, bool(onReady))) {
        if (!missingOutput) {
            if (m_loadingActive)
                m_loadingTimer.start(m_loadingTimeout);
            if (onReady)
                onReady();
            else
                startPlay(gameId, fromPage);
            return;
        }
        writeLog(LogWarning, kPlayTag, "resume_no_output game=%s mode=%s", text(gameId).constData(),
                 modeText);
        closeLoading();
        m_session.showOnPageWindow(QString::fromUtf8(kNoOutput));
    } else {
        closeLoading();
    }
    if (onRejected)
        onRejected();
}

void AutoPlayStart::endWait(bool notifyRejected, const QString& reason, bool keepLoading)
{
    if (m_waitingForAudio)
        writeLog(LogInfo, kPlayTag,
                 "wait_end game=%s mode=%s reason=%s elapsedMs=%lld notifyCancelled=%d",
                 text(m_pendingGameId).constData(), mode(), text(reason).constData(),
                 static_cast<long long>(m_waitClock.isValid() ? m_waitClock.elapsed() : -1),
                 notifyRejected ? 1 : 0);
    std::function<void()> onRejected = std::exchange(m_onRejected, {});
    m_onReady = {};
    const bool wasWaiting = std::exchange(m_waitingForAudio, false);
    const QString waitedFor = std::exchange(m_pendingGameId, {});
    m_fromPage = false;
    m_waitClock.invalidate();
    m_session.endProbeWait();
    if (!keepLoading) {
        m_loadingTimer.stop();
        const bool wasLoading = std::exchange(m_loadingActive, false);
        m_ballFlow = false;
        m_loadingGameId.clear();
        if (wasLoading)
            m_session.loadingChanged(false);
    }
    if (wasWaiting && !m_holdWaitEnd)
        m_session.waitChanged(waitedFor, false);
    if (notifyRejected && onRejected)
        onRejected();
}

GameInMethod AutoPlayStart::gameInMethod(const QString& gameId, bool fromPage)
{
    if (!fromPage)
        return GameInMethod::NotFromPage;
    if (m_launchIntentGameId.isEmpty() || m_launchIntentGameId != gameId)
        return GameInMethod::DetectedByPage;
    const qint64 at = std::exchange(m_launchIntentMs, 0);
    m_launchIntentGameId.clear();
    if (at > 0 && QDateTime::currentMSecsSinceEpoch() - at <= kLaunchIntent.count())
        return GameInMethod::LaunchedByPage;
    writeLog(LogInfo, kPlayTag, "对话页启动意图已过期，按自动检测上报 (game=%s)",
             text(gameId).constData());
    return GameInMethod::DetectedByPage;
}

void AutoPlayStart::startPlay(const QString& gameId, bool fromPage)
{
    if (!m_session.mayStart(gameId)) {
        endLoading(gameId, false);
        return;
    }
    m_launchRequested = true;
    const GameInMethod how = gameInMethod(gameId, fromPage);
    const PlayOrigin origin = how == GameInMethod::LaunchedByPage ? PlayOrigin::LaunchedByPage
                              : how == GameInMethod::NotFromPage  ? PlayOrigin::Settings
                                                                  : PlayOrigin::DetectedByPage;
    const QPointer<AutoPlayStart> self(this);
    m_session.start(gameId, origin, [self, gameId, fromPage, how](bool started) {
        if (!self)
            return;
        self->m_launchRequested = false;
        if (!started)
            writeLog(LogInfo, kPlayTag, "游戏【%s】未授权", text(gameId).constData());
        // A start answered without starting this game (another game's play kept, a start
        // already under way) is not the page's.
        if (started && fromPage && self->m_session.playing()
            && self->m_session.playingGameId() == gameId) {
            writeLog(LogInfo, kPlayTag,
                     "[FloatWindow] 游戏启动: %s, floatSwitch=%s → 进入陪玩模式, 强制展示悬浮窗",
                     text(gameId).constData(), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
            self->m_session.pageStarted(gameId, how);
        }
        if (self)
            self->endLoading(gameId, started);
    });
}

void AutoPlayStart::endLoading(const QString& gameId, bool started)
{
    if (!m_loadingActive || (!m_loadingGameId.isEmpty() && m_loadingGameId != gameId))
        return;
    if (started
        && (!m_session.playing()
            || (!m_loadingGameId.isEmpty() && m_loadingGameId != m_session.playingGameId())))
        return;
    writeLog(LogInfo, kPlayTag, "loading_end game=%s started=%d", text(gameId).constData(),
             started ? 1 : 0);
    endWait(false, started ? QStringLiteral("playing") : QStringLiteral("start_failed"), false);
}

}
