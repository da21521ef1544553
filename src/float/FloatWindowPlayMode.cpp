// The float window's share of play: the ball in the play session's state, the bound page and its
// call, push-to-talk, and the ball's and the hotkey's play inputs, which the play session decides.
#include "float/FloatWindowCoordinator.h"

#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatMicMute.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatPageCall.h"
#include "float/FloatPlayEntry.h"
#include "float/FloatPlayForm.h"
#include "float/FloatPlayReports.h"
#include "float/FloatPressTalkCapture.h"
#include "float/FloatRoomSpeech.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlayFollow.h"
#include "game/PlaySession.h"
#include "proto/commerce_common.pb.h"
#include "ui/toast/ToastWidget.h"

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";
constexpr int kToastMs = 3000;
constexpr int kRoleHint = 0;

}

const buddy::BuddyPlayStatus& FloatWindowCoordinator::play() const
{
    return session_.status();
}

// The notice's place decides which widget the toast is laid over: the ball for Ball, the bound
// chat page for whatever remains once PageWindow has been turned away.
void FloatWindowCoordinator::showPlayNotice(const PlayNotice& notice)
{
    // The page shows those of its own window.
    if (notice.place == PlayNotice::Place::PageWindow)
        return;
    QWidget* parent = notice.place == PlayNotice::Place::Ball ? static_cast<QWidget*>(popup_ball_)
                                                              : chat_main_window_;
    ToastWidget::show(parent, notice.text, kToastMs);
}

ChatMainPage* FloatWindowCoordinator::chatPage() const
{
    return chat_main_window_;
}

// Swaps the chat page that the call, the toasts and the press-to-talk links work on. The old
// page's connections go first, then page_call_ gets the new page, then the new signals are linked.
// A null page unbinds and links nothing.
void FloatWindowCoordinator::bindChatPage(ChatMainPage* page)
{
    // Binding the same page again must change nothing; going on would drop its connections and
    // build the same ones anew.
    if (page == chat_main_window_)
        return;
    // The old page may live on after the swap. Without this its call and input mode signals would
    // still reach page_call_ and the mini menu as if it were the bound page.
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
    // page_call_ keeps these two functions, so they hold a guarded pointer: once the page is
    // destroyed the first answers that no call is active and the second returns false, meaning the
    // call state could not be set.
    const QPointer<ChatMainPage> bound(page);
    page_call_->bind(page, {[bound] { return bound && bound->isCallActive(); },
                            [bound](bool active) {
                                ChatInputWidget* input = bound ? bound->chatInput() : nullptr;
                                if (!input)
                                    return false;
                                input->setCallActive(active);
                                return true;
                            }});
    page_connections_.append(connect(page, &ChatMainPage::callActiveChanged, page_call_,
                                     &FloatPageCall::onCallActiveChanged));
    // A call started in the page puts the mini menu in call mode.
    page_connections_.append(connect(
        page, &ChatMainPage::inputModeChanged, this, [this](ChatInputWidget::InputType mode) {
            // Qt does not support exceptions leaving a slot, so whatever the view model throws
            // ends here as a warning.
            try {
                FloatMiniMenuViewModel* vm = miniMenuViewModel();
                // Only the change to Voice is passed on; switching the page back to another input
                // mode leaves the menu's dialog mode as it is.
                if (vm && mode == ChatInputWidget::InputType::Voice)
                    vm->onDialogModeSelected(DialogMode::kVoiceCall);
            } catch (...) {
                writeLog(LogWarning, "FloatMiniMenu", "inputModeChanged bridge: 异常");
            }
        }));
    // The speaking start of the room, which sends a clip of the game with it, is linked to the
    // play session by the application once the page is bound here.
    writeLog(LogInfo, kTag, "chatMainWindow 全部信号已连接");
}

// Builds the play entry first and the session's hand-off second, because the hand-off leads
// through OnGameProcessStarted and OnGameProcessStopped straight into play_entry_. The functions
// are matched by position, so their order here has to follow the entry's declaration.
void FloatWindowCoordinator::makePlayEntry()
{
    // The first function builds the ball when needed and tells whether there is one. Those that
    // read or end the ball's call use popup_ball_ directly, so they presume that it exists.
    play_entry_ = new FloatPlayEntry(
        session_, *fullscreen_watch_,
        {[this] { return ensureBall() != nullptr; },
         [this](bool running) {
             if (popup_ball_)
                 popup_ball_->setGameRunning(running);
         },
         [this](bool visible, const QString& reason) { applyPopupBallVisible(visible, reason); },
         [this](bool visible) { emit floatWindowVisibleChanged(visible); },
         [this] { OpenProductMainWindow(kTriggerWindowRestore); },
         [this] { return popup_ball_->model()->callActive(); },
         [this] { page_call_->startForPlay(); },
         [this] {
             // Both sides of the call are switched off, first the state the ball shows and then
             // the page's.
             popup_ball_->setCallActive(false);
             page_call_->setActive(false);
         },
         [this](const QString& hint) { showNoGameHint(hint); },
         [this](const char* cue) { playCue(cue); },
         [this](bool playing) {
             analytics_reporter_->clickCardItem(playing ? FloatAnalyticsReporter::PlayTogglePlaying
                                                        : FloatAnalyticsReporter::PlayToggleIdle);
         },
         [this](const QString& gameId) { analytics_reporter_->reportGameEndEvent(gameId); },
         &triggerLogUpload, &PlaySession::isGameStillRunning},
        this);
    // The session's word of a known game's start and end reaches the follow through this window.
    session_.setFollowHandOff(
        this, {[this](const QString& gameId, int method) { OnGameProcessStarted(gameId, method); },
               [this](const QString& gameId) { OnGameProcessStopped(gameId); }});
}

// The reporter and the fullscreen watch are taken by reference, so both must exist before this
// runs and must stay alive as long as the reports use them.
void FloatWindowCoordinator::makePlayReports()
{
    play_reports_ = std::make_unique<FloatPlayReports>(
        *analytics_reporter_, play(), *fullscreen_watch_,
        FloatPlayReports::Links{
            &FullscreenWindowDetector::lastRawFullscreen, [this] {
                // The page is looked up when the report is due, not when the link is made, so a
                // page bound later is the one used. With no page the report is skipped with a
                // warning; with a page that has no view model it is skipped silently.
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

// Tells the user twice: on the ball, when one can be had, and in a toast over the chat page, which
// appears even if the ball could not be built.
void FloatWindowCoordinator::showNoGameHint(const QString& hint)
{
    if (ensureBall()) {
        // A minimised ball gets the hint as mini speech under the current bot's name, after its
        // speaking state is set to Idle; a full-size one shows it as chat text.
        if (popup_ball_->model()->minimized()) {
            popup_ball_->SetSpeakingState(int(SpeakingState::Idle));
            popup_ball_->showMiniSpeech(currentBotName(agents_), hint, kRoleHint);
        } else {
            popup_ball_->showChatText(hint, kRoleHint);
        }
    }
    ToastWidget::show(chat_main_window_, hint, kToastMs);
}

QString FloatWindowCoordinator::currentGameId() const
{
    return session_.follow().currentGameId();
}

// The session's hand-off lands here and goes on to the play entry, so makePlayEntry has to have
// run before a game start can be delivered.
void FloatWindowCoordinator::OnGameProcessStarted(const QString& gameId, int method)
{
    play_entry_->onGameProcessStarted(gameId, method);
}

void FloatWindowCoordinator::OnGameProcessStopped(const QString& gameId)
{
    play_entry_->onGameProcessStopped(gameId);
}

bool FloatWindowCoordinator::isGameStillRunning(const QString& gameId)
{
    return PlaySession::isGameStillRunning(gameId);
}

QString FloatWindowCoordinator::DetectRunningGameIdRealtime()
{
    return session_.detectRunningGameId();
}

// The ball's button and the hotkey share one toggle in the session and differ only in the origin
// they pass, so a change to the toggling itself belongs there.
void FloatWindowCoordinator::onPlayToggleBtnClicked()
{
    session_.togglePlay(PlayOrigin::Ball);
}

void FloatWindowCoordinator::onPlayToggleByHotkey()
{
    session_.togglePlay(PlayOrigin::Hotkey);
}

// Goes to the session's follow directly instead of through togglePlay: this asks for a start
// whatever the present state, just as endPlayFromFloat asks for an end.
void FloatWindowCoordinator::startPlayFromFloat()
{
    session_.follow().startPlay();
}

void FloatWindowCoordinator::endPlayFromFloat()
{
    session_.follow().endPlay();
}

void FloatWindowCoordinator::onFullscreenWindowChanged(bool fullscreen)
{
    fullscreen_watch_->onFullscreenWindowChanged(fullscreen);
}

void FloatWindowCoordinator::onCurrentAgentIdChanged(const QString& agentId)
{
    play_reports_->characterChanged(agentId);
}

// Brings the ball, menu, microphone, window form, call and reports in line with the play state.
// The steps share one try block, so an exception skips those still to come, and the steps already
// taken are not undone.
void FloatWindowCoordinator::onPlayingChanged(bool playing)
{
    // Without a ball neither the start nor the end of play is carried out, reports included.
    if (!ensureBall())
        return;
    try {
        popup_ball_->setGameRunning(playing);
        if (FloatMiniMenuViewModel* vm = mini_menu_coordinator_->viewModel())
            vm->onInPlayModeChanged(playing);
        if (playing) {
            mic_mute_->enterPlay(keys_, play().currentGameId());
            play_form_->enterPlay();
            // A call already running is kept rather than started a second time, and with no page
            // bound play begins without one.
            if (page_call_->bound() && !page_call_->active())
                page_call_->startForPlay();
            emit floatWindowVisibleChanged(true);
            // A true answer means the detector was not yet running and has been started by this
            // call. That happens when play was entered by a way other than a reported game start;
            // the answer serves only the log line.
            if (fullscreen_watch_->start()) {
                writeLog(LogInfo, kTag,
                         "onPlayingChanged(true): detector 未启动，兜底补启动（非 "
                         "Coordinator::OnGameProcessStarted 路径进入陪玩）");
            }
            play_reports_->playBegan();
            return;
        }
        // The end of play starts by quieting the room's speech, before the microphone, the reports
        // and the window form leave play.
        room_speech_->quiet();
        mic_mute_->leavePlay(keys_);
        play_reports_->playEnded();
        // leavePlay is handed the minimised and visible settings as they are stored now, not as
        // they were when play began.
        play_form_->leavePlay(UserConfig::isFloatWindowMinimized(),
                              UserConfig::isFloatWindowVisible());
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onPlayingChanged exception: %s", error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onPlayingChanged unknown exception");
    }
}

void FloatWindowCoordinator::onHangupButtonClicked()
{
    page_call_->followBall();
}

void FloatWindowCoordinator::onCallActiveChanged(bool active)
{
    page_call_->onCallActiveChanged(active);
}

// Every function looks at chat_main_window_ when it is called, so binding another page needs no
// new capture object. Starting and stopping use the page unchecked, which is why the first
// function, telling whether there is a page, has to be asked before them.
void FloatWindowCoordinator::makePressTalk()
{
    press_talk_ = new FloatPressTalkCapture(
        {[this] { return !chat_main_window_.isNull(); },
         [this] { return chat_main_window_ ? chat_main_window_->viewModel() : nullptr; },
         [this] { chat_main_window_->startTalkCapture(); },
         [this] { chat_main_window_->stopTalkCapture(); },
         [this] {
             // Qt counts a minimised window as visible, so isVisible alone would report a page in
             // the taskbar as on screen; the top-level window is asked as well.
             return chat_main_window_ && chat_main_window_->isVisible()
                    && !chat_main_window_->window()->isMinimized();
         },
         [this] { return popup_ball_ && popup_ball_->model()->callActive(); },
         [this] {
             // Needs the ball to exist. The function before it answers true only when there is a
             // ball with an active call, so a true answer there covers this one.
             popup_ball_->setCallActive(false);
             page_call_->setActive(false);
         },
         [this] {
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
