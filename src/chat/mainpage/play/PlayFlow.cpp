#include "chat/mainpage/play/PlayFlow.h"

#include "audio/devices/AudioDeviceWatcher.h"
#include "chat/mainpage/play/GameSkillsPopup.h"
#include "chat/model/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "net/UserSession.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PlayFlow";
constexpr char kNoOutput[] = "开启陪玩失败：未发现可用音频输出设备，请稍后再试";

QByteArray text(const QString& value)
{
    return value.toUtf8();
}

}

PlayFlow::PlayFlow(QWidget* page)
    : QObject(page)
    , m_page(page)
{
}

QWidget* PlayFlow::window() const
{
    return m_page->window();
}

void PlayFlow::setEnvironment(Environment given)
{
    if (session() && session() != given.session)
        session()->endAudioOutputWait(this);
    m_environment = std::move(given);
    connectEnergyPrompts(m_energyRoom);
}

bool PlayFlow::pageIsCurrent() const
{
    return m_environment.isCurrentPage && m_environment.isCurrentPage(m_page);
}

bool PlayFlow::isGameRunning(const QString& gameId) const
{
    return m_environment.isGameRunning && m_environment.isGameRunning(gameId);
}

bool PlayFlow::sessionPlaying() const
{
    return session() && session()->status().playing();
}

bool PlayFlow::noOutput() const
{
    return session() ? session()->audioOutputMissing()
                     : AudioDeviceWatcher::instance()->defaultOutputDevice().isNull();
}

bool PlayFlow::probing() const
{
    return session() ? session()->audioProbing()
                     : AudioDeviceWatcher::instance()->isInitialOutputPending();
}

PlayFlow::~PlayFlow()
{
    endAudioWait(true, QStringLiteral("page_destroyed"), false);
}

const char* PlayFlow::mode() const
{
    return m_onReady ? "manual" : "auto";
}

void PlayFlow::showToast(const QString& words) const
{
    ToastWidget::show(window(), words, kToastMs);
}

void PlayFlow::noteLaunchIntent(const QString& gameId)
{
    m_launchIntentGameId = gameId;
    m_launchIntentMs = QDateTime::currentMSecsSinceEpoch();
}

void PlayFlow::endWaitForGame(const QString& gameId, bool anyKnownGameRunning)
{
    if (!m_waitingForAudio && !m_loadingActive)
        return;
    const bool forThisGame = m_pendingGameId == gameId || m_loadingGameId == gameId;
    const bool forAnyGame = m_pendingGameId.isEmpty() && m_loadingGameId.isEmpty();
    if (forThisGame || (forAnyGame && !anyKnownGameRunning))
        endAudioWait(true, QStringLiteral("game_stopped"), false);
}

void PlayFlow::requestAutoPlay(const QString& gameId, bool fromPage)
{
    if (!session() || !session()->autoPlayWanted(m_launchRequested))
        return;
    if (!m_waitingForAudio) {
        switch (session()->routeAutoPlay(gameId)) {
        case PlaySession::AutoPlayRoute::Wait:
            m_waitingForAudio = true;
            m_pendingGameId = gameId;
            m_fromPage = fromPage;
            emit audioWaitChanged(gameId, true);
            beginAudioWait();
            return;
        case PlaySession::AutoPlayRoute::Refused:
            showToast(QString::fromUtf8(kNoOutput));
            return;
        case PlaySession::AutoPlayRoute::Go:
            startAutoPlay(gameId, fromPage);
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
    if (!probing())
        onAudioProbeReady();
}

void PlayFlow::beginBuddyPlay(const QString& gameId, std::function<void()> onReady,
                              std::function<void()> onRejected)
{
    if (m_waitingForAudio && m_onReady)
        return;
    if (m_launchRequested || sessionPlaying()) {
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
    m_coordinatorFlow = true;
    if (!wasWaiting)
        emit audioWaitChanged(gameId, true);
    if (!probing())
        onAudioProbeReady();
    else if (!wasWaiting)
        beginAudioWait();
}

void PlayFlow::beginAudioWait()
{
    m_waitClock.start();
    QWidget* window = this->window();
    static_assert(PlaySession::kAudioWaitMs == 30000, "the wait's log line names its length");
    writeLog(LogInfo, kLogTag, "wait_begin game=%s mode=%s timeoutMs=30000 windowVisible=%d",
             text(m_pendingGameId).constData(), mode(), window && window->isVisible() ? 1 : 0);
    m_loadingOverlay = LoadingWidget::showOn(window, QStringLiteral("开启陪玩中..."));
    m_loadingGameId = m_pendingGameId;
    m_loadingActive = true;
    if (session()) {
        const QPointer<PlayFlow> self(this);
        session()->waitForAudioOutput(
            this,
            [self] {
                if (self)
                    self->onAudioProbeReady();
            },
            [self] {
                if (!self)
                    return;
                self->endAudioWait(true, QStringLiteral("timeout"), false);
                self->showToast(QStringLiteral("开启陪玩失败，请稍后再试"));
            });
    }
    if (!probing())
        onAudioProbeReady();
}

void PlayFlow::onAudioProbeReady()
{
    if (!m_waitingForAudio)
        return;
    const QString gameId = m_pendingGameId;
    const bool fromPage = m_fromPage;
    std::function<void()> onReady = std::exchange(m_onReady, {});
    std::function<void()> onRejected = std::exchange(m_onRejected, {});
    const bool missingOutput = noOutput();
    const char* modeText = onReady ? "manual" : "auto";
    // The session hears the wait end only after the start it held was asked for, so that it
    // goes from waiting to starting without passing through idle.
    m_holdWaitEnd = true;
    endAudioWait(false, QStringLiteral("probe_ready"), true);
    m_holdWaitEnd = false;
    const QPointer<PlayFlow> self(this);
    const auto announceWaitEnd = qScopeGuard([self, gameId] {
        if (self)
            emit self->audioWaitChanged(gameId, false);
    });

    auto closeLoading = [this, &gameId] {
        if (m_loadingActive && (m_loadingGameId.isEmpty() || m_loadingGameId == gameId)) {
            writeLog(LogInfo, kLogTag, "loading_end game=%s started=%d", text(gameId).constData(),
                     0);
            endAudioWait(false, QStringLiteral("start_failed"), false);
        }
    };
    if (session()
        && session()->mayResumeHeldStart(gameId, {pageIsCurrent(), m_launchRequested},
                                         isGameRunning(gameId), bool(onReady))) {
        if (!missingOutput) {
            if (m_loadingActive) {
                if (!m_loadingTimer) {
                    m_loadingTimer = new QTimer(this);
                    m_loadingTimer->setSingleShot(true);
                    connect(m_loadingTimer, &QTimer::timeout, this, [this] {
                        writeLog(LogWarning, kLogTag, "launch_loading_timeout game=%s",
                                 text(m_loadingGameId).constData());
                        endAudioWait(false, QStringLiteral("launch_timeout"), false);
                    });
                }
                m_loadingTimer->start(kLoadingMs);
            }
            if (onReady)
                onReady();
            else
                startAutoPlay(gameId, fromPage);
            return;
        }
        writeLog(LogWarning, kLogTag, "resume_no_output game=%s mode=%s", text(gameId).constData(),
                 modeText);
        closeLoading();
        showToast(QString::fromUtf8(kNoOutput));
    } else {
        closeLoading();
    }
    if (onRejected)
        onRejected();
}

void PlayFlow::endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading)
{
    if (m_waitingForAudio)
        writeLog(LogInfo, kLogTag,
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
    if (session())
        session()->endAudioOutputWait(this);
    if (!keepLoading) {
        if (m_loadingTimer)
            m_loadingTimer->stop();
        m_loadingActive = false;
        m_coordinatorFlow = false;
        m_loadingGameId.clear();
        if (LoadingWidget* overlay = m_loadingOverlay.data()) {
            overlay->close();
            overlay->deleteLater();
        }
        m_loadingOverlay.clear();
    }
    if (wasWaiting && !m_holdWaitEnd)
        emit audioWaitChanged(waitedFor, false);
    if (notifyRejected && onRejected)
        onRejected();
}

GameInMethod PlayFlow::gameInMethod(const QString& gameId, bool fromPage)
{
    if (!fromPage)
        return GameInMethod::NotFromPage;
    if (m_launchIntentGameId.isEmpty() || m_launchIntentGameId != gameId)
        return GameInMethod::DetectedByPage;
    const qint64 at = std::exchange(m_launchIntentMs, 0);
    m_launchIntentGameId.clear();
    if (at > 0 && QDateTime::currentMSecsSinceEpoch() - at <= kLaunchIntentMs)
        return GameInMethod::LaunchedByPage;
    writeLog(LogInfo, kLogTag, "对话页启动意图已过期，按自动检测上报 (game=%s)",
             text(gameId).constData());
    return GameInMethod::DetectedByPage;
}

void PlayFlow::startAutoPlay(const QString& gameId, bool fromPage)
{
    if (!session()
        || !session()->mayAutoStart({pageIsCurrent(), m_launchRequested}, isGameRunning(gameId))) {
        endPlayLoading(gameId, false);
        return;
    }
    m_launchRequested = true;
    const GameInMethod how = gameInMethod(gameId, fromPage);
    const int method = int(how);
    const PlayOrigin origin = how == GameInMethod::LaunchedByPage ? PlayOrigin::LaunchedByPage
                              : how == GameInMethod::NotFromPage  ? PlayOrigin::Settings
                                                                  : PlayOrigin::DetectedByPage;
    QPointer<PlayFlow> self = this;
    session()->start(gameId, origin, [self, gameId, method, fromPage](bool started) {
        if (!self)
            return;
        self->m_launchRequested = false;
        if (!started)
            writeLog(LogInfo, kLogTag, "游戏【%s】未授权", text(gameId).constData());
        if (started && fromPage) {
            writeLog(LogInfo, kLogTag,
                     "[FloatWindow] 游戏启动: %s, floatSwitch=%s → 进入陪玩模式, 强制展示悬浮窗",
                     text(gameId).constData(), UserConfig::isFloatWindowVisible() ? "ON" : "OFF");
            emit self->processStarted(gameId, method);
        }
        if (self)
            self->endPlayLoading(gameId, started);
    });
}

void PlayFlow::endPlayLoading(const QString& gameId, bool started)
{
    if (!m_loadingActive || (!m_loadingGameId.isEmpty() && m_loadingGameId != gameId))
        return;
    if (started
        && (!sessionPlaying()
            || (!m_loadingGameId.isEmpty()
                && m_loadingGameId != session()->status().currentGameId())))
        return;
    writeLog(LogInfo, kLogTag, "loading_end game=%s started=%d", text(gameId).constData(),
             started ? 1 : 0);
    endAudioWait(false, started ? QStringLiteral("playing") : QStringLiteral("start_failed"),
                 false);
}

bool PlayFlow::maybeShowSkillsGuideOnGameStart(const QString& gameId)
{
    if (!session())
        return false;
    QWidget* window = this->window();
    using Guide = PlaySession::SkillsGuide;
    const Guide guide = session()->skillsGuideOnGameStart(
        gameId, {.popupOpen = GameSkillsPopup::isOpenIn(window),
                 .shownThisLaunch = m_skillsGuideDone,
                 .startUnderWay = m_waitingForAudio || m_launchRequested});
    if (guide != Guide::Offer)
        return guide == Guide::Hold;
    GameSkillsPopup* popup = GameSkillsLauncher::Show(window, gameId, false);
    if (!popup)
        return false;
    m_skillsGuideDone = true;
    connect(
        popup, &OverlayDialog::closed, this,
        [this, gameId] {
            writeLog(LogInfo, kLogTag,
                     "技能引导弹窗已关闭，继续原流程（自动陪玩开关 ON 时进陪玩）: gameId=%s",
                     text(gameId).constData());
            QTimer::singleShot(0, this, [this, gameId] {
                if (isGameRunning(gameId))
                    requestAutoPlay(gameId, true);
                else
                    writeLog(LogInfo, kLogTag,
                             "技能引导弹窗关闭时游戏已退出，放弃进入陪玩: gameId=%s",
                             text(gameId).constData());
            });
        },
        Qt::SingleShotConnection);
    return true;
}

void PlayFlow::connectEnergyPrompts(ChatRoomViewModel* room)
{
    disconnect(m_energyConnection);
    m_energyRoom = room;
    if (!room || !session())
        return;
    QPointer<ChatRoomViewModel> target = room;
    m_energyConnection = connect(
        &session()->status(), &buddy::BuddyPlayStatus::energyPopupRequested, this,
        [target](const nexo::qz::common::ConsumeQualifyContent& tip) {
            if (!target)
                return;
            EnergyLimitPopupData data;
            data.text = tip.content().empty() ? QStringLiteral("能量不足，角色将无法与你互动")
                                              : QString::fromStdString(tip.content());
            data.iconUrl = QString::fromStdString(tip.icon_url());
            data.consumeScene = tip.consume_scene();
            writeLog(LogInfo, "ChatRoomViewModel", "showEnergyLimitPopup: content=%s, 消费场景=%d",
                     qUtf8Printable(data.text), data.consumeScene);
            emit target->energyLimitPopupRequested(data);
        });
}

}
