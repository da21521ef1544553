/*
 * Joins the float ball to the play session, the hotkeys, the chat room and the chat page. The
 * constructor builds one helper per concern and hands it lambdas, which read this object's members
 * when they run, so helpers reach each other through here. The ball and its mini menu are built
 * later by ensureBall, and a backlog keeps what arrives before then. Signals from the ball, the
 * room, the page and the session land in slots that mostly pass them to a helper. Play runs in a
 * loop: the ball asks the session, and the session's state change then puts the ball into or out
 * of play.
 */
#include "float/FloatWindowCoordinator.h"

#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/config/UserConfigNotifier.h"
#include "core/log/Guarded.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatBallBuild.h"
#include "float/FloatBallReports.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatHotkeyCoordinator.h"
#include "float/FloatMicMute.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatPageCall.h"
#include "float/FloatPlayEntry.h"
#include "float/FloatPlayForm.h"
#include "float/FloatPlayMode.h"
#include "float/FloatPlayReports.h"
#include "float/FloatPressTalkCapture.h"
#include "float/FloatProgramEnd.h"
#include "float/FloatRoomSpeech.h"
#include "float/FloatShownState.h"
#include "float/ball/BotStateNotifier.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlayFollow.h"
#include "game/PlaySession.h"
#include "proto/commerce_common.pb.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/FirstShownWindow.h"

#include <memory>
#include <optional>
#include <utility>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";
// Milliseconds that a notice toast stays, the same over the ball and over the chat page.
constexpr int kToastMs = 3000;
constexpr int kRoleHint = 0;

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

}

// Order matters where a helper takes another by reference: page_call_ needs audio_cue_service_,
// while play_entry_ and play_reports_ need fullscreen_watch_. Where a helper gets lambdas, the
// order is free, because they look the member up at call time: play_mode_ names play_form_,
// fullscreen_watch_ and play_reports_ before these exist. This holds as long as no link runs
// before the constructor has finished.
FloatWindowCoordinator::FloatWindowCoordinator(FloatWindowHostCallbacks callbacks,
                                               PlaySession& session, HotkeyManager& keys,
                                               AgentInfoManager& agents,
                                               CallModeVolumeService& callVolume, QObject* parent)
    : QObject(parent)
    , host_callbacks_(std::move(callbacks))
    , session_(session)
    , keys_(keys)
    , agents_(agents)
    , call_volume_(callVolume)
{
    analytics_reporter_ = new FloatAnalyticsReporter(session_.status(), agents_, this);
    makeShownState();
    room_speech_ = new FloatRoomSpeech(
        {[this] { return ensureBall(); }, [this]() -> VyrPopupBall* { return popup_ball_; },
         [this] { return miniMenuViewModel(); }},
        [this](ChatRoomViewModel& room) { return listenTo(room); }, agents_, this);
    mic_mute_ = new FloatMicMute(
        {[this] { return room_speech_->room(); }, [this] { return !chat_main_window_.isNull(); },
         [this] { return miniMenuViewModel(); }, [this] { return play().playing(); },
         [this] { return play().currentGameId(); }},
        this);
    new FloatProgramEnd(play(), this);
    audio_cue_service_ = new FloatAudioCueService(this);
    // The links that read or set the ball's call state use popup_ball_ without testing it. The two
    // before them exist for that: the first builds the ball and says whether there is one, the
    // second says whether it is there without building it.
    page_call_ = new FloatPageCall(
        *audio_cue_service_,
        {[this] { return ensureBall() != nullptr; }, [this] { return !popup_ball_.isNull(); },
         [this] { return popup_ball_->model()->callActive(); },
         [this](bool active) { popup_ball_->setCallActive(active); },
         [this] { return play().playing(); }, [this] { endPlayFromFloat(); }},
        this);
    makePressTalk();
    makePlayMode();
    // Asked only once play has built the ball.
    play_form_ = std::make_unique<FloatPlayForm>(FloatPlayForm::Ball{
        [this] { return popup_ball_->model()->minimized(); },
        [this](bool minimized) { popup_ball_->setMinimizedTransient(minimized); },
        [this](bool visible, const QString& reason) { applyPopupBallVisible(visible, reason); }});
    // Said as the program starts, before any sign-in, and not again when the ball is built.
    writeLog(LogInfo, "FloatWindow",
             "initializeFloatWindow: floatSwitch=%s, gameRunning=%s — 未登录, 暂不展示悬浮窗",
             onOff(UserConfig::isFloatWindowVisible()), play().playing() ? "YES" : "NO");
    // There is no ball yet at this point. The ball source lets a hotkey bring about the build, and
    // ensureBall attaches the finished ball afterwards. The setters come before connectSignals so
    // that the first key press already finds them in place.
    hotkey_coordinator_ =
        new FloatHotkeyCoordinator(nullptr, keys_, host_callbacks_.roomCapturing, this);
    hotkey_coordinator_->setAnalytics(analytics_reporter_);
    hotkey_coordinator_->setBallSource([this] { return ensureBall(); });
    hotkey_coordinator_->setViewModelGetter([this] { return miniMenuViewModel(); });
    hotkey_coordinator_->connectSignals();
    connect(&keys_, &HotkeyManager::gameMicKeyPressed, this,
            &FloatWindowCoordinator::onGameMicKeyPressed);
    connect(&keys_, &HotkeyManager::gameMicKeyReleased, this,
            &FloatWindowCoordinator::onGameMicKeyReleased);
    // The ball shows the session's state: it enters play when the session plays and leaves it
    // when the session is idle again, whoever started or ended it.
    play_filter_ = FloatPlayFilter(session_.state());
    connect(&session_, &PlaySession::stateChanged, this, [this](PlayState state) {
        // An empty result means the new state does not change whether the ball is in play, so
        // nothing is redone. The filter has to be seeded with the session's present state before
        // this connection, or its first step would be judged against the wrong starting point.
        if (const std::optional<bool> playing = play_filter_.step(state))
            onPlayingChanged(*playing);
    });
    connect(&session_, &PlaySession::noticeRequested, this, [this](const PlayNotice& notice) {
        guarded(kTag, "noticeRequested: 异常", [&] { play_mode_->showNotice(notice); });
    });
    // The fourth link tells whether the ball is wanted at all: with the switch off but a game in
    // play it still answers true, and with the switch off and no play it answers false. The hiding
    // link uses mini_menu_coordinator_ directly, which exists only once the ball has been built;
    // the first link builds both.
    fullscreen_watch_ = new FloatFullscreenWatch(
        play(),
        FloatFullscreenWatch::Ball{
            [this] { return ensureBall(); },
            [this] {
                applyPopupBallVisible(false, QStringLiteral("fullscreenEnter"));
                mini_menu_coordinator_->hideStandaloneBar();
            },
            [this] { analytics_reporter_->reportGameFullScreenEvent(); },
            [this] { return UserConfig::isFloatWindowVisible() || play().playing(); },
            [this] { applyPopupBallVisible(true, QStringLiteral("fullscreenExit")); }},
        this);
    fullscreen_detector_ = fullscreen_watch_->detector();
    // The signal takes a round trip: the watch owns the detector, but its changes arrive at this
    // window's slot, which hands them back to the watch.
    connect(fullscreen_detector_, &FullscreenWindowDetector::fullscreenWindowChanged, this,
            &FloatWindowCoordinator::onFullscreenWindowChanged);
    // Has to follow the creation of fullscreen_watch_, which this call and the next dereference at
    // once rather than through a lambda.
    makePlayEntry();
    makePlayReports();
    fullscreen_watch_->followGameWindows(session_);
    // ensureBall dereferences bot_state_ when it builds the ball, so nothing above this line may
    // cause a build.
    bot_state_ = new BotStateNotifier(agents_, this);
    connect(bot_state_, &BotStateNotifier::currentAgentIdChanged, this,
            &FloatWindowCoordinator::onCurrentAgentIdChanged);
    connect(bot_state_, &BotStateNotifier::floatPageMaterialsChanged, this,
            [this](const QString& materials) { backlog_.offerMaterials(materials); });
    // A character chosen anywhere becomes the float window's current one, with its materials.
    connect(&UserConfigNotifier::instance(), &UserConfigNotifier::currentAgentIdChanged, bot_state_,
            &BotStateNotifier::notifyCurrentAgentIdChanged);
    connect(&play(), &buddy::BuddyPlayStatus::playLaunchStateChanged, this,
            [this](bool launching) { backlog_.offerLaunching(launching); });
    // Nothing of the ball is on the screen for the first page: it is built after that page.
    runAfterFirstWindowShown(this, [this] { ensureBall(); });
}

// QObject deletes child objects in its own destructor, after the members of this class, including
// the unique_ptr helpers, are gone. The watch is therefore halted, the room unbound and the ball
// deleted here, while the members their callbacks read are still alive. Deleting a ball that was
// not built is a delete of null and does nothing.
FloatWindowCoordinator::~FloatWindowCoordinator()
{
    fullscreen_watch_->halt();
    bindRoom(nullptr);
    delete popup_ball_.data();
    // The program is ending: the pet's framework goes with the float window.
    FloatProgramEnd::releasePet();
}

VyrPopupBall* FloatWindowCoordinator::ball()
{
    return ensureBall();
}

// The QPointer makes this null in two cases: before the build, and after the ball has been
// destroyed.
VyrPopupBall* FloatWindowCoordinator::builtBall() const
{
    return popup_ball_;
}

::FloatMiniMenuCoordinator* FloatWindowCoordinator::miniMenu()
{
    // Called for its side effect: the build also creates the mini menu's coordinator, which the
    // next line returns.
    ensureBall();
    return mini_menu_coordinator_;
}

// Does not build anything, so the helpers can ask for the view model at any moment without
// bringing the ball into being. Callers have to expect null.
FloatMiniMenuViewModel* FloatWindowCoordinator::miniMenuViewModel() const
{
    return mini_menu_coordinator_ ? mini_menu_coordinator_->viewModel() : nullptr;
}

void FloatWindowCoordinator::whenBallBuilt(QObject* context,
                                           std::function<void(VyrPopupBall*)> work)
{
    if (!ballPending()) {
        work(popup_ball_);
        return;
    }
    // The lambda must disconnect itself to run once, but its connection handle exists only after
    // connect has returned. The shared pointer is captured first and filled afterwards, so both
    // sides see the same handle.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &FloatWindowCoordinator::ballBuilt, context,
                          [connection, work = std::move(work)](VyrPopupBall* ball) {
                              disconnect(*connection);
                              work(ball);
                          });
}

// Gives the shown state two groups of links: what it can ask of the ball, and what it tells the
// rest of the window. The lambdas are matched by position alone. Several take one bool, such as
// the minimized setters, so swapping two of them would still compile and quietly exchange their
// meaning.
void FloatWindowCoordinator::makeShownState()
{
    shown_ = new FloatShownState(
        {[this] { ensureBall(); }, [this] { return ballPending(); },
         [this] { return !popup_ball_.isNull(); },
         [this](bool visible) {
             // show() alone does not restack a ball that is already visible; raise() brings it in
             // front of the other windows.
             if (visible) {
                 popup_ball_->show();
                 popup_ball_->raise();
             } else {
                 popup_ball_->hide();
             }
         },
         [this] { return popup_ball_->isVisible(); },
         [this] { return popup_ball_->model()->minimized(); },
         [this](bool minimized) { popup_ball_->model()->setMinimized(minimized); },
         [this](bool minimized) { popup_ball_->setMinimizedTransient(minimized); },
         [this] { return popup_ball_->embeddedMiniMenu() != nullptr; },
         [this](bool minimized) { popup_ball_->embeddedMiniMenu()->setFloatMinimized(minimized); },
         [this](bool minimized) { emit popup_ball_->minimizedChanged(minimized); },
         [this] { return popup_ball_->showsLive2DForCurrentBot(); }},
        {[this] { return play().playing(); },
         [this](bool visible) {
             // Calling an empty std::function throws, so a host that has not set this callback is
             // passed over.
             if (host_callbacks_.floatSwitchStored)
                 host_callbacks_.floatSwitchStored(visible);
         },
         [this](const QString& agent) {
             // The agent is announced first, then its pet is prewarmed. With no ball yet, the
             // prewarm goes to the backlog and is taken up during the build.
             bot_state_->notifyCurrentAgentIdChanged(agent);
             PrewarmFloatLive2D(agent);
         },
         [this] { onPlayingChanged(true); },
         [this](bool minimized) {
             analytics_reporter_->clickCardItem(minimized ? FloatAnalyticsReporter::Minimize
                                                          : FloatAnalyticsReporter::Expand);
         },
         [this](int state, const QString& reason) {
             analytics_reporter_->setFloatState(state, reason);
         }},
        this);
    // The play helpers emit floatWindowVisibleChanged through links of their own as well, so a
    // listener hears about more than changes of the stored switch.
    connect(shown_, &FloatShownState::switchChanged, this,
            &FloatWindowCoordinator::floatWindowVisibleChanged);
}

// Returns null when the ball was built and has since been destroyed: pending stays false after the
// first build, so no second ball is made. Every caller therefore has to allow for null, also long
// after startup.
VyrPopupBall* FloatWindowCoordinator::ensureBall()
{
    if (!ballPending())
        return popup_ball_;
    // Marked before the work starts, so that a handler calling ensureBall during the build returns
    // at the test above and does not begin a second one. Such a call gets null until makeBall has
    // returned.
    backlog_.markBallBuilt();
    auto* build = new FloatBallBuild({session_, keys_, call_volume_, *bot_state_,
                                      *analytics_reporter_, *audio_cue_service_, *page_call_},
                                     this);
    popup_ball_ = build->makeBall();
    connectBall();
    hotkey_coordinator_->attachBall(popup_ball_);
    // The mini menu is made from the ball, so it comes after it. Until this line
    // miniMenuViewModel() still answers null, even though the ball exists.
    mini_menu_coordinator_ = build->makeMiniMenu(popup_ball_);
    connect(mini_menu_coordinator_, &::FloatMiniMenuCoordinator::volumeSwitchToggled, this,
            [this](bool enabled) { playCue(enabled ? "voice_open" : "voice_close"); });
    connect(mini_menu_coordinator_->viewModel(), &FloatMiniMenuViewModel::micMutedToggleRequested,
            this, &FloatWindowCoordinator::SetMicMuted);
    // What was set before the ball was there.
    const std::optional<QString> prewarm = FloatBallBuild::handOver(
        *popup_ball_, *mini_menu_coordinator_, backlog_, mic_mute_->muted());
    // Speech that began before the build had no ball to show on and may send no new start, so the
    // state is pushed once here.
    if (room_speech_->anyoneSpeaking())
        room_speech_->updateSpeakingState();
    // The backlog no longer holds agents back at this point, so this call reaches the new ball
    // directly.
    if (prewarm)
        PrewarmFloatLive2D(*prewarm);
    // Emitted last, so that work queued by whenBallBuilt finds the ball, the mini menu and their
    // connections complete.
    emit ballBuilt(popup_ball_);
    return popup_ball_;
}

// Meant to run once per ball, from ensureBall. The connections to lambdas cannot be recognised as
// duplicates by Qt, so a second run would make each click act twice.
void FloatWindowCoordinator::connectBall()
{
    VyrPopupBall* ball = popup_ball_;
    connect(ball, &VyrPopupBall::chatButtonClicked, this, [this] {
        guarded(kTag, "chatButtonClicked: 异常", [&] {
            if (host_callbacks_.chatRequested)
                host_callbacks_.chatRequested();
        });
    });
    connect(ball, &VyrPopupBall::doubleClicked, this,
            [this] { OpenProductMainWindow(kTriggerFloatDoubleClick); });
    connect(ball, &VyrPopupBall::openMainWindowBtnClicked, this, [this] {
        guarded(kTag, "openMainWindowBtnClicked: 异常", [&] {
            analytics_reporter_->clickCardItem(FloatAnalyticsReporter::OpenMainWindow);
            OpenProductMainWindow(kTriggerFloatBall);
        });
    });
    connect(ball, &VyrPopupBall::minimizeBtnClicked, this, &FloatWindowCoordinator::setMinimized);
    // Goes through the switch, not just the ball: applyFloatWindowVisible changes the user's
    // setting, so the ball stays hidden later on, whereas applyPopupBallVisible would hide it for
    // the moment.
    connect(ball, &VyrPopupBall::hideFloatWindowBtnClicked, this, [this] {
        guarded(kTag, "hideFloatWindowBtnClicked: 异常", [&] {
            analytics_reporter_->clickCardItem(FloatAnalyticsReporter::HideCharacter);
            writeLog(LogInfo, kTag, "右键菜单 - 隐藏角色");
            applyFloatWindowVisible(false, QStringLiteral("hideFloatWindowBtn"));
        });
    });
    // Visibility, form and rendering together decide the float state that analytics sees, so a
    // change of any of the three leads to a new sync. The reason string records which one it was.
    connect(ball, &VyrPopupBall::visibleChanged, this,
            [this] { SyncFloatStateType(QStringLiteral("visibleChanged")); });
    connect(ball, &VyrPopupBall::minimizedChanged, this,
            [this] { SyncFloatStateType(QStringLiteral("minimizedChanged")); });
    connect(ball, &VyrPopupBall::floatRenderingChanged, this,
            [this] { SyncFloatStateType(QStringLiteral("floatRenderingChanged")); });
    connect(ball, &VyrPopupBall::sendTextClicked, this, &FloatWindowCoordinator::onSendTextClicked);
    (new FloatBallReports(*analytics_reporter_, this))->follow(*ball);
    connect(ball, &VyrPopupBall::playToggleBtnClicked, this,
            &FloatWindowCoordinator::onPlayToggleBtnClicked);
    connect(ball, &VyrPopupBall::playToggleByHotkey, this,
            &FloatWindowCoordinator::onPlayToggleByHotkey);
    connect(ball, &VyrPopupBall::hangupButtonClicked, this,
            &FloatWindowCoordinator::onHangupButtonClicked);
    connect(ball, &VyrPopupBall::pressVoicePressed, this,
            &FloatWindowCoordinator::onPressVoicePressed);
    connect(ball, &VyrPopupBall::pressVoiceReleased, this,
            &FloatWindowCoordinator::onPressVoiceReleased);
}

void FloatWindowCoordinator::playCue(const char* cue)
{
    guarded(kTag, "playCue: 异常", [&] {
        // Without a player the cue is dropped, since calling an empty std::function would throw.
        if (audio_cue_service_->cuePlayer)
            audio_cue_service_->cuePlayer(QString::fromLatin1(cue));
    });
}

// The backlog is asked first. While the ball is pending it keeps the agent and returns true, so
// the ball is not touched; otherwise the ball loads the pet, provided it still exists. Exceptions
// end here, so a pet that fails to load costs a log line and does not stop the caller, which may
// be ensureBall in the middle of a build.
void FloatWindowCoordinator::PrewarmFloatLive2D(const QString& agentId)
{
    try {
        // A ball still to be built loads the pet as it is built.
        if (!backlog_.offerPrewarmAgent(agentId) && popup_ball_)
            popup_ball_->prewarmLive2dFromCache(agentId, agents_);
    } catch (const std::exception& error) {
        writeLog(LogError, kTag, "PrewarmFloatLive2D exception: %s", error.what());
    } catch (...) {
        writeLog(LogError, kTag, "PrewarmFloatLive2D unknown exception");
    }
}

void FloatWindowCoordinator::onFloatWindowVisibilityChangeRequested(bool visible)
{
    guarded(kTag, "onFloatWindowVisibilityChangeRequested: 异常", [&] {
        writeLog(LogInfo, kTag, "chatMainWindow 悬浮窗开关: %s", onOff(visible));
        applyFloatWindowVisible(visible, visible ? QStringLiteral("floatSwitchOn")
                                                 : QStringLiteral("floatSwitchOff"));
    });
}

void FloatWindowCoordinator::applyFloatWindowVisible(bool visible, const QString& reason)
{
    shown_->applySwitch(visible, reason);
}

bool FloatWindowCoordinator::ballShowPending() const
{
    return shown_->showPending();
}

void FloatWindowCoordinator::applyPopupBallVisible(bool visible, const QString& reason)
{
    shown_->applyVisible(visible, reason);
}

void FloatWindowCoordinator::ShowFloatWindowAfterLogin()
{
    shown_->afterLogin();
}

// Takes no target value: it turns the present form round, so a minimized ball expands and a second
// call minimizes it again.
void FloatWindowCoordinator::setMinimized()
{
    guarded(kTag, "setMinimized: 异常", [&] { shown_->toggleMinimized(); });
}

int FloatWindowCoordinator::floatStateType() const
{
    return shown_->stateType();
}

void FloatWindowCoordinator::SyncFloatStateType(const QString& reason)
{
    shown_->syncStateType(reason);
}

void FloatWindowCoordinator::OpenProductMainWindow(int trigger)
{
    guarded(kTag, "OpenProductMainWindow: 异常", [&] {
        // This test chooses the log line and nothing else. The signal below goes out in both
        // cases, and opening the window is left to whoever listens. An unset callback counts as no
        // host window.
        if (host_callbacks_.hasHostWindow && host_callbacks_.hasHostWindow())
            writeLog(
                LogInfo, kTag,
                "OpenProductMainWindow: activating host MainWindow → show/raise/activateWindow");
        else
            writeLog(LogInfo, kTag, "OpenProductMainWindow: no ChatMainPage → resumeSession");
        emit openMainWindowRequested(trigger);
    });
}

bool FloatWindowCoordinator::micMuted() const
{
    return mic_mute_->muted();
}

// Works before the ball exists too: the helper keeps the value, and ensureBall hands it over as
// mic_mute_->muted().
void FloatWindowCoordinator::SetMicMuted(bool muted)
{
    mic_mute_->setMuted(muted);
}

void FloatWindowCoordinator::onGameMicKeyPressed(const QString& gameId)
{
    guarded(kTag, "onGameMicKeyPressed: 异常", [&] { mic_mute_->onGameMicKeyPressed(gameId); });
}

void FloatWindowCoordinator::onGameMicKeyReleased(const QString& gameId)
{
    guarded(kTag, "onGameMicKeyReleased: 异常", [&] { mic_mute_->onGameMicKeyReleased(gameId); });
}

// The page serves as a sign that the chat is up and is not kept here;
// ConnectChatMainWindowToFloatBall does the binding.
void FloatWindowCoordinator::onMainWindowCreated(QWidget* page)
{
    if (!page)
        return;
    guarded(kTag, "onMainWindowCreated: 异常", [&] { ShowFloatWindowAfterLogin(); });
}

void FloatWindowCoordinator::onMainWindowDestroyed()
{
    guarded(kTag, "onMainWindowDestroyed: 异常", [&] {
        // The room is unbound first, so that no late text or voice lands on the ball after its
        // reset.
        bindRoom(nullptr);
        // Leaves when the ball was built and is gone, as there is nothing left to hide. A pending
        // ball goes on: the reset is skipped, but the hide below still reaches the shown state.
        if (!popup_ball_ && !ballPending())
            return;
        // A ball still to be built starts in this state.
        if (popup_ball_)
            popup_ball_->resetState();
        applyPopupBallVisible(false, QStringLiteral("mainWindowDestroyed"));
        writeLog(LogInfo, kTag, "主窗口销毁 → 重置悬浮窗状态并隐藏");
    });
}

void FloatWindowCoordinator::bindRoom(ChatRoomViewModel* room)
{
    // Has to be worked out before the bind, after which room() would already return the new room.
    // Going from room A to room B gives true; binding A again or passing null gives false, and
    // mic_mute_ is then left alone. The follow comes after the bind because mic_mute_ finds its
    // room through room_speech_.
    const bool another = room && room != room_speech_->room();
    room_speech_->bindRoom(room);
    if (another)
        mic_mute_->followRoom(*room);
}

// Called by room_speech_ through the link set in the constructor. The handles are returned so that
// these connections can be undone when another room is bound. The start and end of spoken replies
// are not among them: those come from the page and live in page_connections_.
QList<QMetaObject::Connection> FloatWindowCoordinator::listenTo(ChatRoomViewModel& room)
{
    return {
        connect(&room, &ChatRoomViewModel::floatTextUpdated, this,
                &FloatWindowCoordinator::onFloatTextUpdated),
        connect(&room, &ChatRoomViewModel::botVoiceAmplitudeChanged, this,
                &FloatWindowCoordinator::onBotVoiceAmplitude),
        connect(&room, &ChatRoomViewModel::userVoiceAmplitudeChanged, this,
                &FloatWindowCoordinator::onUserVoiceAmplitude),
    };
}

void FloatWindowCoordinator::onUserVoiceAmplitude(double amplitude)
{
    room_speech_->onUserVoiceAmplitude(amplitude);
}

void FloatWindowCoordinator::onSendTextClicked(const QString& text)
{
    guarded(kTag, "onSendTextClicked: 异常", [&] { room_speech_->sendText(text); });
}

void FloatWindowCoordinator::onFloatTextUpdated(const nexo::qz::common::TextMsgContent& textContent,
                                                bool from_bot)
{
    room_speech_->showText(textContent, from_bot);
}

void FloatWindowCoordinator::onTtsPlaybackStarted(bool isStreaming)
{
    room_speech_->onTtsPlaybackStarted(isStreaming);
}

void FloatWindowCoordinator::onTtsPlaybackFinished()
{
    room_speech_->onTtsPlaybackFinished();
}

void FloatWindowCoordinator::onBotVoiceAmplitude(double amplitude)
{
    room_speech_->onBotVoiceAmplitude(amplitude);
}

const buddy::BuddyPlayStatus& FloatWindowCoordinator::play() const
{
    return session_.status();
}

// Turns null by itself when the page is destroyed.
ChatMainPage* FloatWindowCoordinator::chatPage() const
{
    return chat_main_window_;
}

void FloatWindowCoordinator::ConnectChatMainWindowToFloatBall(ChatMainPage* page)
{
    if (page == chat_main_window_)
        return;
    // The old page is cut off before the new one is stored, so two pages do not drive the ball at
    // once. std::as_const keeps the loop from detaching the list, which would copy it if it were
    // shared.
    for (const QMetaObject::Connection& connection : std::as_const(page_connections_))
        disconnect(connection);
    page_connections_.clear();
    chat_main_window_ = page;
    // The page's signals reach this coordinator, which builds the ball when one needs it.
    if (!page) {
        page_call_->bind(nullptr, {});
        writeLog(LogWarning, kTag,
                 "ConnectChatMainWindowToFloatBall: chatMainWindow=%p, popupBall=%p",
                 static_cast<void*>(page), static_cast<void*>(popup_ball_.data()));
        return;
    }
    // The callbacks hold a QPointer because page_call_ can ask after the page has been destroyed.
    // The call then reads as inactive, and a request to switch it returns false.
    const QPointer<ChatMainPage> bound(page);
    page_call_->bind(page, {[bound] { return bound && bound->isCallActive(); },
                            [bound](bool active) {
                                ChatInputWidget* input = bound ? bound->chatInput() : nullptr;
                                // False tells page_call_ that nobody took the change; true means
                                // the input widget received it.
                                if (!input)
                                    return false;
                                input->setCallActive(active);
                                return true;
                            }});
    page_connections_.append(connect(page, &ChatMainPage::callActiveChanged, this,
                                     &FloatWindowCoordinator::onCallActiveChanged));
    // A call started in the page puts the mini menu in call mode.
    page_connections_.append(connect(
        page, &ChatMainPage::inputModeChanged, this, [this](ChatInputWidget::InputType mode) {
            try {
                FloatMiniMenuViewModel* vm = miniMenuViewModel();
                // Only the change to voice is passed on; other modes leave the mini menu as it is.
                // Before the ball is built there is no view model, and the change has no effect
                // here.
                if (vm && mode == ChatInputWidget::InputType::Voice)
                    vm->onDialogModeSelected(DialogMode::kVoiceCall);
            } catch (...) {
                writeLog(LogWarning, "FloatMiniMenu", "inputModeChanged bridge: 异常");
            }
        }));
    // The character's spoken replies come through the page, which passes its room's on.
    page_connections_.append(connect(page, &ChatMainPage::ttsPlaybackStarted, this,
                                     &FloatWindowCoordinator::onTtsPlaybackStarted));
    page_connections_.append(connect(page, &ChatMainPage::ttsPlaybackFinished, this,
                                     &FloatWindowCoordinator::onTtsPlaybackFinished));
    // The speaking start of the room, which sends a clip of the game with it, is linked to the
    // play session by the application once the page is bound here.
    writeLog(LogInfo, kTag, "chatMainWindow 全部信号已连接");
}

// Supplies the steps that play mode runs, again matched by position. The first link builds the
// ball and must be asked before the others, since many of them use popup_ball_ or
// mini_menu_coordinator_ without a test. A call is offered for play only when a page is bound and
// no call is active on it.
void FloatWindowCoordinator::makePlayMode()
{
    play_mode_ = std::make_unique<FloatPlayMode>(FloatPlayMode::Links{
        [this] { return ensureBall() != nullptr; },
        [this] { return popup_ball_->model()->minimized(); },
        [this](bool playing) {
            popup_ball_->setGameRunning(playing);
            if (FloatMiniMenuViewModel* vm = mini_menu_coordinator_->viewModel())
                vm->onInPlayModeChanged(playing);
        },
        [this] { mic_mute_->enterPlay(keys_, play().currentGameId()); },
        [this] { mic_mute_->leavePlay(keys_); }, [this] { play_form_->enterPlay(); },
        [this] {
            // Both settings are read when play ends, not when it begins, so a switch or form the
            // user changed during play is the one that returns.
            play_form_->leavePlay(UserConfig::isFloatWindowMinimized(),
                                  UserConfig::isFloatWindowVisible());
        },
        [this] { return page_call_->bound() && !page_call_->active(); },
        [this] { page_call_->startForPlay(); }, [this] { emit floatWindowVisibleChanged(true); },
        [this] { return fullscreen_watch_->start(); }, [this] { play_reports_->playBegan(); },
        [this] { play_reports_->playEnded(); }, [this] { room_speech_->quiet(); },
        [this](const QString& text) {
            popup_ball_->SetSpeakingState(int(SpeakingState::Idle));
            popup_ball_->showMiniSpeech(currentBotName(agents_), text, kRoleHint);
        },
        [this](const QString& text) { popup_ball_->showChatText(text, kRoleHint); },
        [this](const QString& text) { ToastWidget::show(popup_ball_, text, kToastMs); },
        [this](const QString& text) { ToastWidget::show(chat_main_window_, text, kToastMs); }});
}

// Links the session's decisions to the ball, the page's call, the cues and the reports. The last
// two entries are plain function pointers, as they need no object.
void FloatWindowCoordinator::makePlayEntry()
{
    play_entry_ = new FloatPlayEntry(
        session_, *fullscreen_watch_,
        {[this] { return ensureBall() != nullptr; },
         [this](bool running) {
             // May run when there is no ball, unlike the call links further down, which expect
             // one.
             if (popup_ball_)
                 popup_ball_->setGameRunning(running);
         },
         [this](bool visible, const QString& reason) { applyPopupBallVisible(visible, reason); },
         [this](bool visible) { emit floatWindowVisibleChanged(visible); },
         [this] { OpenProductMainWindow(kTriggerWindowRestore); },
         [this] { return popup_ball_->model()->callActive(); },
         [this] { page_call_->startForPlay(); },
         [this] {
             // The ball's call state and the page's call are separate, so both are switched off;
             // doing one alone would leave the other still in a call.
             popup_ball_->setCallActive(false);
             page_call_->setActive(false);
         },
         [this](const QString& hint) { play_mode_->showNoGameHint(hint); },
         [this](const char* cue) { playCue(cue); },
         [this](bool playing) {
             analytics_reporter_->clickCardItem(playing ? FloatAnalyticsReporter::PlayTogglePlaying
                                                        : FloatAnalyticsReporter::PlayToggleIdle);
         },
         [this](const QString& gameId) { analytics_reporter_->reportGameEndEvent(gameId); },
         &triggerLogUpload, &FloatWindowCoordinator::isGameStillRunning},
        this);
    // The start of the play toggle, with its scan for a running game, reaches the follow through
    // this window.
    session_.setFloatEntry(
        this, {[this] { startPlayFromFloat(); }, [this] { return DetectRunningGameIdRealtime(); }});
}

void FloatWindowCoordinator::makePlayReports()
{
    play_reports_ = std::make_unique<FloatPlayReports>(
        *analytics_reporter_, play(), *fullscreen_watch_,
        FloatPlayReports::Links{
            &FullscreenWindowDetector::lastRawFullscreen, [this] {
                // The report needs the page for its agent and its room. Without a page it is
                // logged and skipped, and a page without a room sends nothing. The session id is
                // read at the moment of reporting.
                if (!chat_main_window_) {
                    writeLog(LogWarning, kTag, "skip CART_KELVO_START: ChatMainPage 不可用");
                    return;
                }
                if (ChatRoomViewModel* room = chat_main_window_->viewModel())
                    room->commerce().reportAction(nexo::qz::common::CART_KELVO_START,
                                                  play().gameSessionId(),
                                                  chat_main_window_->agentId(), {}, {});
            }});
}

// Reads the id from the session's follow, while the microphone links use the one in play().
QString FloatWindowCoordinator::currentGameId() const
{
    return session_.follow().currentGameId();
}

void FloatWindowCoordinator::OnGameProcessStarted(const QString& gameId, int method)
{
    guarded(kTag, "OnGameProcessStarted: 异常",
            [&] { play_entry_->onGameProcessStarted(gameId, method); });
}

void FloatWindowCoordinator::OnGameProcessStopped(const QString& gameId)
{
    guarded(kTag, "OnGameProcessStopped: 异常", [&] { play_entry_->onGameProcessStopped(gameId); });
}

// Static so that makePlayEntry can pass it on as a plain function pointer.
bool FloatWindowCoordinator::isGameStillRunning(const QString& gameId)
{
    return PlaySession::isGameStillRunning(gameId);
}

QString FloatWindowCoordinator::DetectRunningGameIdRealtime()
{
    return session_.detectRunningGameId();
}

// Only asks. The session decides whether this means a start or an end, a start comes back through
// startPlayFromFloat, and the ball changes when stateChanged arrives.
void FloatWindowCoordinator::onPlayToggleBtnClicked()
{
    guarded(kTag, "onPlayToggleBtnClicked: 异常", [&] { session_.togglePlay(PlayOrigin::Ball); });
}

void FloatWindowCoordinator::onPlayToggleByHotkey()
{
    guarded(kTag, "onPlayToggleByHotkey: 异常", [&] { session_.togglePlay(PlayOrigin::Hotkey); });
}

void FloatWindowCoordinator::startPlayFromFloat()
{
    guarded(kTag, "startPlayFromFloat: 异常", [&] { session_.follow().startPlay(); });
}

void FloatWindowCoordinator::endPlayFromFloat()
{
    guarded(kTag, "endPlayFromFloat: 异常", [&] { session_.follow().endPlay(); });
}

void FloatWindowCoordinator::onFullscreenWindowChanged(bool fullscreen)
{
    fullscreen_watch_->onFullscreenWindowChanged(fullscreen);
}

// Serves the play reports alone; the ball is given bot_state_ when it is built.
void FloatWindowCoordinator::onCurrentAgentIdChanged(const QString& agentId)
{
    play_reports_->characterChanged(agentId);
}

// Reached by two ways: from the session's states through play_filter_, and from a link of shown_
// that passes true without the filter.
void FloatWindowCoordinator::onPlayingChanged(bool playing)
{
    play_mode_->onPlayingChanged(playing);
}

void FloatWindowCoordinator::onHangupButtonClicked()
{
    guarded(kTag, "onHangupButtonClicked: 异常", [&] { page_call_->followBall(); });
}

// The opposite direction of onHangupButtonClicked: here the page's call has changed and the ball
// has to follow.
void FloatWindowCoordinator::onCallActiveChanged(bool active)
{
    guarded(kTag, "onCallActiveChanged: 异常", [&] { page_call_->onCallActiveChanged(active); });
}

// The start and stop links use the page without a test, so the first link, which says whether a
// page is bound, has to be asked before them.
void FloatWindowCoordinator::makePressTalk()
{
    press_talk_ = new FloatPressTalkCapture(
        {[this] { return !chat_main_window_.isNull(); },
         [this] { return chat_main_window_ ? chat_main_window_->viewModel() : nullptr; },
         [this] { chat_main_window_->startTalkCapture(); },
         [this] { chat_main_window_->stopTalkCapture(); },
         [this] {
             // Qt still reports a minimized window as visible, so isVisible() alone is not enough.
             // The second test asks the top-level window, because the page may sit inside another
             // one. A page in a minimized window therefore counts as out of sight.
             return chat_main_window_ && chat_main_window_->isVisible()
                    && !chat_main_window_->window()->isMinimized();
         },
         [this] { return popup_ball_ && popup_ball_->model()->callActive(); },
         [this] {
             popup_ball_->setCallActive(false);
             page_call_->setActive(false);
         },
         [this] {
             // A key release can come after the ball has gone, hence the test.
             if (popup_ball_)
                 popup_ball_->showPressVoice(false);
         }},
        this);
}

void FloatWindowCoordinator::onPressVoicePressed()
{
    press_talk_->pressed();
}

void FloatWindowCoordinator::onPressVoiceReleased()
{
    press_talk_->released();
}

}
