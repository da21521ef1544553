/*
 * Ties one page to the play session it is given: the page's requests go down to the session, and
 * the session's loading state, notices and energy prompts come back up as an overlay, toasts and a
 * popup signal. `setEnvironment` must supply a session first; until then the forwarding calls do
 * nothing. Session connections are kept in a list so that a change of session or the page's end
 * can cut them together. The skills guide can hold back a game start and resume it once its popup
 * closes.
 */
#include "chat/mainpage/play/PlayFlow.h"

#include "chat/mainpage/play/GameSkillsPopup.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "game/BuddyPlayStatus.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QTimer>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "PlayFlow";

// The bytes live only as long as the returned temporary, so `constData()` has to be used within
// the same log call.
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

PlayFlow::~PlayFlow()
{
    endWithPage();
}

void PlayFlow::endWithPage()
{
    // Cut before `stop` below, so that the signals it may raise no longer reach a page that is
    // closing.
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    // The wait the page follows goes with it.
    if (session() && session()->dropStartPage(this))
        endAudioWait(true, QStringLiteral("page_destroyed"), false);
    // Play ends with the page: nothing is left to show it or to hear the character.
    if (PlaySession* now = session();
        now && (now->state() != PlayState::Idle || now->status().playing()))
        now->stop(PlayOrigin::WindowClosed);
    // `loadingChanged` is already disconnected here, so the overlay has to be taken down by hand.
    followLoading(false);
    // Nothing of the session reaches a page that has gone.
    m_session.clear();
}

QWidget* PlayFlow::window() const
{
    return m_page->window();
}

void PlayFlow::setEnvironment(Environment given)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections))
        disconnect(connection);
    m_sessionConnections.clear();
    // Has to run before `m_session` is replaced: the outgoing session still holds callbacks that
    // capture this object.
    if (session())
        session()->dropStartPage(this);
    m_environment = std::move(given);
    m_session = m_environment.session;
    // Passing the remembered room again moves its subscription from the old session's status to
    // the new one's.
    connectEnergyPrompts(m_energyRoom);
    PlaySession* now = session();
    if (!now) {
        followLoading(false);
        return;
    }
    now->setStartPage({
        .owner = this,
        .shown = [this] { return pageIsCurrent(); },
        .windowVisible =
            [this] {
                const QWidget* shown = window();
                return shown && shown->isVisible();
            },
        .gameRunning = [this](const QString& gameId) { return isGameRunning(gameId); },
    });
    m_sessionConnections.append(
        connect(now, &PlaySession::loadingChanged, this, &PlayFlow::followLoading));
    m_sessionConnections.append(
        connect(now, &PlaySession::noticeRequested, this, &PlayFlow::showNotice));
    // The signal tells only of later changes, so a loading state that is already active is picked
    // up here.
    followLoading(now->loadingActive());
}

bool PlayFlow::pageIsCurrent() const
{
    return m_environment.isCurrentPage && m_environment.isCurrentPage(m_page);
}

bool PlayFlow::isGameRunning(const QString& gameId) const
{
    return m_environment.isGameRunning && m_environment.isGameRunning(gameId);
}

void PlayFlow::followLoading(bool active)
{
    if (active) {
        // A repeated `true` keeps the overlay that is already up instead of stacking a second one.
        if (!m_loadingOverlay)
            m_loadingOverlay = LoadingWidget::showOn(window(), QStringLiteral("开启陪玩中..."));
        return;
    }
    if (LoadingWidget* overlay = m_loadingOverlay.data()) {
        overlay->close();
        overlay->deleteLater();
    }
    m_loadingOverlay.clear();
}

void PlayFlow::showNotice(const PlayNotice& notice) const
{
    if (notice.place == PlayNotice::Place::PageWindow)
        ToastWidget::show(window(), notice.text, kToastMs);
}

void PlayFlow::noteLaunchIntent(const QString& gameId)
{
    if (session())
        session()->noteLaunchIntent(gameId);
}

void PlayFlow::requestAutoPlay(const QString& gameId, bool fromPage)
{
    if (session())
        session()->requestAutoPlay(gameId, fromPage);
}

void PlayFlow::endAudioWait(bool notifyRejected, const QString& reason, bool keepLoading)
{
    if (session())
        session()->endAudioWait(notifyRejected, reason, keepLoading);
}

void PlayFlow::endPlayLoading(const QString& gameId, bool started)
{
    if (session())
        session()->endPlayLoading(gameId, started);
}

// Returns true when the start is held back, either by a popup opened here or by a `Hold` answer,
// and false when the caller may go on. After a popup, the start resumes from its `closed` handler.
bool PlayFlow::maybeShowSkillsGuideOnGameStart(const QString& gameId)
{
    if (!session())
        return false;
    QWidget* window = this->window();
    using Guide = PlaySession::SkillsGuide;
    const Guide guide = session()->skillsGuideOnGameStart(
        gameId, {.popupOpen = GameSkillsPopup::isOpenIn(window),
                 .shownThisLaunch = m_skillsGuideDone,
                 .startUnderWay = waitingForAudio() || launchRequested()});
    if (guide != Guide::Offer)
        return guide == Guide::Hold;
    GameSkillsPopup* popup = GameSkillsLauncher::Show(window, gameId, false);
    if (!popup)
        return false;
    // Set only once a popup exists, so a failed `Show` doesn't use up the guide for this launch.
    m_skillsGuideDone = true;
    connect(
        popup, &OverlayDialog::closed, this,
        [this, gameId] {
            writeLog(LogInfo, kLogTag,
                     "技能引导弹窗已关闭，继续原流程（自动陪玩开关 ON 时进陪玩）: gameId=%s",
                     text(gameId).constData());
            // Waits for the next event loop pass, so the popup's `closed` handling finishes first.
            // The game is checked only then, since it may have quit while the guide was open.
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
    // Stored before the early return, so a room given ahead of the session is connected later by
    // `setEnvironment`.
    m_energyRoom = room;
    if (!room || !session())
        return;
    // The connection's context is this object, not the room, so the room can be destroyed first;
    // the guarded pointer then turns null and the prompt is dropped.
    QPointer<ChatRoomViewModel> target = room;
    m_energyConnection = connect(
        &session()->status(), &buddy::BuddyPlayStatus::energyPopupRequested, this,
        [target](const nexo::qz::common::ConsumeQualifyContent& tip) {
            if (!target)
                return;
            EnergyLimitPopupData data;
            data.content = tip.content().empty() ? CommerceService::energyExhaustedText
                                                 : QString::fromStdString(tip.content());
            data.iconUrl = QString::fromStdString(tip.icon_url());
            data.consumeScene = tip.consume_scene();
            writeLog(LogInfo, "ChatRoomViewModel", "showEnergyLimitPopup: content=%s, 消费场景=%d",
                     qUtf8Printable(data.content), data.consumeScene);
            emit target->energyLimitPopupRequested(data);
        });
}

}
