// The float window's share of play: game processes, the play toggle, the play session's start and
// end, exclusive full screen, and the call and push-to-talk that play touches.
#include "float/FloatWindowCoordinator.h"

#include "account/AgentInfoManager.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "core/log/LogMaintenance.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatFullscreenWatch.h"
#include "float/FloatMicMute.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatPageCall.h"
#include "float/FloatPlayForm.h"
#include "float/FloatPressTalk.h"
#include "float/FloatRoomSpeech.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "float/menu/PopupMiniMenuBar.h"
#include "game/BuddyPlayStatus.h"
#include "game/FullscreenWindowDetector.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "game/detect/ProcessConfig.h"
#include "game/detect/ProcessMonitor.h"
#include "proto/commerce_common.pb.h"
#include "ui/toast/ToastWidget.h"

#include <QPushButton>

namespace lumiaro {
namespace {

constexpr char kTag[] = "FloatWindowCoordinator";
constexpr char kReportTag[] = "FloatReport";
constexpr char kPlayTag[] = "PlayFlow";
constexpr char kVoiceTag[] = "FloatVoice";
constexpr int kToastMs = 3000;
constexpr int kRoleHint = 0;
const char kNoGameHint[] = "请先启动游戏哦";

const char* onOff(bool value)
{
    return value ? "ON" : "OFF";
}

}

buddy::BuddyPlayStatus& FloatWindowCoordinator::play() const
{
    return session_.status();
}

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

void FloatWindowCoordinator::bindChatPage(ChatMainPage* page)
{
    if (page == chat_main_window_)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(page_connections_))
        disconnect(connection);
    page_connections_.clear();
    chat_main_window_ = page;
    if (!page)
        page_call_->bind(nullptr, {});
    // The page's signals reach this coordinator, which builds the ball when one needs it.
    if (!page) {
        writeLog(LogWarning, kTag,
                 "ConnectChatMainWindowToFloatBall: chatMainWindow=%p, popupBall=%p",
                 static_cast<void*>(page), static_cast<void*>(popup_ball_.data()));
        return;
    }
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
            try {
                FloatMiniMenuViewModel* vm =
                    mini_menu_coordinator_ ? mini_menu_coordinator_->viewModel() : nullptr;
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

void FloatWindowCoordinator::OnGameProcessStarted(const QString& gameId, int method)
{
    if (session_.skipsRepeatedStart(gameId, method))
        return;
    if (fullscreen_watch_->start())
        writeLog(LogInfo, kTag, "OnGameProcessStarted: start FullscreenWindowDetector");
    if (!ensureBall())
        return;
    last_running_game_id_ = gameId;

    // While the audio output is probed the play session holds the start and resumes it here.
    const QPointer<FloatWindowCoordinator> self(this);
    const PlaySession::StartRoute route =
        session_.requestStart(gameId, method, [self, gameId, method] {
            if (self)
                self->OnGameProcessStarted(gameId, method);
        });
    if (route != PlaySession::StartRoute::Go)
        return;
    if (method == kGameInFromFloat)
        playCue("game_begin");
    const QString methodText = QString::number(method);
    writeLog(LogInfo, kPlayTag, "game=%s phase=detected method=%s", qUtf8Printable(gameId),
             qUtf8Printable(methodText));
    // The answer may come after the coordinator is gone.
    const PlayOrigin origin =
        method == kGameInFromFloat ? play_origin_ : PlayOrigin::DetectedByPage;
    session_.start(gameId, origin, [self, gameId, methodText](bool granted) {
        if (self)
            self->confirmGameStart(granted, gameId, methodText);
    });
}

void FloatWindowCoordinator::confirmGameStart(bool granted, const QString& gameId,
                                              const QString& method)
{
    if (!granted || !ensureBall()) {
        writeLog(LogWarning, kReportTag, "gameIn 未上报: granted=%d, game_id=%s, method=%s",
                 int(granted), qUtf8Printable(gameId), qUtf8Printable(method));
        current_game_id_.clear();
        session_.endStartLoading(gameId, false);
        return;
    }
    if (play().currentGameId() != gameId) {
        writeLog(LogWarning, kReportTag, "gameIn 跳过: 真实陪玩游戏已变更 (当前陪玩=%s, 请求=%s)",
                 qUtf8Printable(play().currentGameId()), qUtf8Printable(gameId));
        session_.endStartLoading(gameId, false);
        return;
    }
    current_game_id_ = gameId;
    page_call_->startForPlay();
    popup_ball_->setGameRunning(true);
    applyPopupBallVisible(true, QStringLiteral("gameStart-") + method);
    emit floatWindowVisibleChanged(true);
    writeLog(LogInfo, kTag, "游戏进程启动(%s) → 进入陪玩模式, 展示悬浮窗, 保持主窗口可见",
             qUtf8Printable(gameId));
    session_.endStartLoading(gameId, true);
}

void FloatWindowCoordinator::OnGameProcessStopped(const QString& gameId)
{
    if (last_running_game_id_ == gameId)
        last_running_game_id_.clear();
    if (isGameStillRunning(gameId)) {
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 游戏=%s 仍有已配置进程在运行",
                 qUtf8Printable(gameId));
        return;
    }
    analytics_reporter_->reportGameEndEvent(gameId);
    const bool ours = current_game_id_ == gameId;
    const bool played = play().currentGameId() == gameId;
    // The page may have ended the session already; the detector still follows the game that was
    // played, and ends with it.
    if ((ours || played || !play().playing()) && fullscreen_watch_->stop())
        writeLog(LogInfo, kTag, "OnGameProcessStopped: stop FullscreenWindowDetector");
    if (!played) {
        if (ours)
            current_game_id_.clear();
        writeLog(LogInfo, kTag, "OnGameProcessStopped 跳过退出陪玩: 退出游戏=%s, 当前陪玩游戏=%s",
                 qUtf8Printable(gameId),
                 play().currentGameId().isEmpty() ? "(none)"
                                                  : qUtf8Printable(play().currentGameId()));
        return;
    }
    if (!ensureBall())
        return;
    current_game_id_.clear();
    session_.stop(PlayOrigin::GameStopped);
    popup_ball_->setGameRunning(false);
    const bool visible = UserConfig::isFloatWindowVisible();
    applyPopupBallVisible(visible, visible ? QStringLiteral("gameStopped-switchOn")
                                           : QStringLiteral("gameStopped-switchOff"));
    if (!visible)
        OpenProductMainWindow(kTriggerWindowRestore);
    emit floatWindowVisibleChanged(visible);
    writeLog(LogInfo, kTag, "游戏进程退出 → 退出陪玩模式, floatSwitch=%s", onOff(visible));
}

bool FloatWindowCoordinator::isGameStillRunning(const QString& gameId)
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

QString FloatWindowCoordinator::DetectRunningGameIdRealtime()
{
    return session_.detectRunningGameId();
}

void FloatWindowCoordinator::onPlayToggleBtnClicked()
{
    if (!ensureBall())
        return;
    analytics_reporter_->clickCardItem(play().playing() ? FloatAnalyticsReporter::PlayTogglePlaying
                                                        : FloatAnalyticsReporter::PlayToggleIdle);
    togglePlay(PlayOrigin::Ball);
}

void FloatWindowCoordinator::onPlayToggleByHotkey()
{
    togglePlay(PlayOrigin::Hotkey);
}

void FloatWindowCoordinator::togglePlay(PlayOrigin origin)
{
    if (!ensureBall())
        return;
    play_origin_ = origin;
    if (play().playing())
        endPlayFromFloat();
    else
        startPlayFromFloat();
}

void FloatWindowCoordinator::startPlayFromFloat()
{
    const QString gameId = DetectRunningGameIdRealtime();
    writeLog(LogInfo, kTag,
             "悬浮球点击启动陪玩: 实时扫描结果 game_id=[%s], last_running_game_id_=[%s], "
             "current_game_id_=[%s], IsPlaying=%d",
             qUtf8Printable(gameId), qUtf8Printable(last_running_game_id_),
             qUtf8Printable(current_game_id_), int(play().playing()));
    if (!gameId.isEmpty()) {
        OnGameProcessStarted(gameId, kGameInFromFloat);
        writeLog(LogInfo, kTag, "悬浮球手动请求开启陪玩");
        return;
    }
    play().emitPlayLaunchFinished();
    const QString hint = QString::fromUtf8(kNoGameHint);
    if (ensureBall()) {
        if (popup_ball_->model()->minimized()) {
            popup_ball_->SetSpeakingState(int(SpeakingState::Idle));
            popup_ball_->showMiniSpeech(currentBotName(agents_), hint, kRoleHint);
        } else {
            popup_ball_->showChatText(hint, kRoleHint);
        }
    }
    ToastWidget::show(chat_main_window_, hint, kToastMs);
    writeLog(LogInfo, kTag, "悬浮球点击启动陪玩: 游戏未运行, 提示用户");
}

void FloatWindowCoordinator::endPlayFromFloat()
{
    // Ending the call below ends play again through the call's own handler.
    if (ending_play_)
        return;
    ending_play_ = true;
    playCue("game_end");
    if (ensureBall() && popup_ball_->model()->callActive()) {
        popup_ball_->setCallActive(false);
        page_call_->setActive(false);
        writeLog(LogInfo, kTag, "手动结束陪玩: 通话模式结束, 已同步 ChatMainPage");
    } else {
        triggerLogUpload(QString::fromUtf8("结束陪玩（不在通话中）"));
    }
    current_game_id_.clear();
    session_.stop(play_origin_);
    if (popup_ball_)
        popup_ball_->setGameRunning(false);
    const bool visible = UserConfig::isFloatWindowVisible();
    applyPopupBallVisible(visible, visible ? QStringLiteral("endPlay-switchOn")
                                           : QStringLiteral("endPlay-switchOff"));
    if (!visible)
        OpenProductMainWindow(kTriggerWindowRestore);
    emit floatWindowVisibleChanged(visible);
    writeLog(LogInfo, kTag, "悬浮球结束陪玩");
    ending_play_ = false;
}

void FloatWindowCoordinator::onFullscreenWindowChanged(bool fullscreen)
{
    fullscreen_watch_->onFullscreenWindowChanged(fullscreen);
}

void FloatWindowCoordinator::onCurrentAgentIdChanged(const QString& agentId)
{
    try {
        writeLog(LogInfo, kTag, "onCurrentAgentIdChanged: agent_id='%s'", qUtf8Printable(agentId));
        if (!play().playing())
            return;
        // The new character gets reports of its own.
        analytics_reporter_->resetGameReports();
        analytics_reporter_->reportGameStartEvent();
        if (FullscreenWindowDetector::lastRawFullscreen())
            analytics_reporter_->reportGameFullScreenEvent();
    } catch (const std::exception& error) {
        writeLog(LogWarning, kTag, "onCurrentAgentIdChanged exception: agent_id=%s err=%s",
                 qUtf8Printable(agentId), error.what());
    } catch (...) {
        writeLog(LogWarning, kTag, "onCurrentAgentIdChanged unknown exception: agent_id=%s",
                 qUtf8Printable(agentId));
    }
}

void FloatWindowCoordinator::onPlayingChanged(bool playing)
{
    if (!ensureBall())
        return;
    try {
        popup_ball_->setGameRunning(playing);
        if (FloatMiniMenuViewModel* vm = mini_menu_coordinator_->viewModel())
            vm->onInPlayModeChanged(playing);
        HotkeyManager& keys = keys_;
        if (playing) {
            const QString gameId = play().currentGameId();
            if (gameId.isEmpty()) {
                mic_mute_->forgetGameKey();
                keys.StopWatchingGameMicKeys();
            } else {
                keys.WatchGameMicKeys(gameId, UserConfig::getMicKeys(gameId));
            }
            play_form_->enterPlay();
            if (page_call_->bound() && !page_call_->active())
                page_call_->startForPlay();
            emit floatWindowVisibleChanged(true);
            if (fullscreen_watch_->start()) {
                writeLog(LogInfo, kTag,
                         "onPlayingChanged(true): detector 未启动，兜底补启动（非 "
                         "Coordinator::OnGameProcessStarted 路径进入陪玩）");
            }
            analytics_reporter_->reportGameStartEvent();
            if (chat_main_window_) {
                if (ChatRoomViewModel* room = chat_main_window_->viewModel())
                    room->commerce().reportAction(nexo::qz::common::CART_KELVO_START,
                                                  play().gameSessionId(),
                                                  chat_main_window_->agentId(), {}, {});
            } else {
                writeLog(LogWarning, kTag, "skip CART_KELVO_START: ChatMainPage 不可用");
            }
            const bool committed = fullscreen_watch_->confirmed();
            const bool raw = FullscreenWindowDetector::lastRawFullscreen();
            writeLog(LogInfo, kTag, "onPlayingChanged(true): FSE check committed=%s raw=%s",
                     committed ? "true" : "false", raw ? "true" : "false");
            if (committed || raw)
                analytics_reporter_->reportGameFullScreenEvent();
            return;
        }
        room_speech_->quiet();
        mic_mute_->forgetGameKey();
        keys.StopWatchingGameMicKeys();
        SetMicMuted(false);
        analytics_reporter_->resetGameReports();
        analytics_reporter_->reportBuddyPlayEnd();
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

void FloatWindowCoordinator::onPressVoicePressed()
{
    ChatMainPage* page = chat_main_window_;
    if (!page)
        return;
    if (popup_ball_ && popup_ball_->model()->callActive()) {
        writeLog(LogInfo, kVoiceTag, "长按语音: 检测到通话中，先挂断通话");
        popup_ball_->setCallActive(false);
        page_call_->setActive(false);
    }
    page->startTalkCapture();
    press_talk_->press();
    disconnect(press_talk_amplitude_conn_);
    if (ChatRoomViewModel* room = page->viewModel())
        press_talk_amplitude_conn_ = connect(room, &ChatRoomViewModel::userVoiceAmplitudeChanged,
                                             press_talk_, &FloatPressTalk::hear);
    if (!page->isVisible() || page->window()->isMinimized())
        writeLog(LogInfo, "FloatSync", "长按语音: 主窗口不可见/最小化, 语音不同步到主窗口UI");
    writeLog(LogInfo, kVoiceTag, "长按语音开始采集（委托 chatMainWindow）");
}

void FloatWindowCoordinator::onPressVoiceReleased()
{
    ChatMainPage* page = chat_main_window_;
    if (!page)
        return;
    press_talk_->release();
    disconnect(press_talk_amplitude_conn_);
    press_talk_amplitude_conn_ = {};
    page->stopTalkCapture();
    if (popup_ball_)
        if (auto* button = popup_ball_->findChild<QPushButton*>(QStringLiteral("pressVoiceBtn")))
            button->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/float_press_voice_off.png")));
    writeLog(LogInfo, kVoiceTag, "长按语音停止采集（委托 chatMainWindow）");
}

void FloatWindowCoordinator::onPressTalkSilence()
{
    writeLog(LogInfo, kVoiceTag, "3秒静音超时，自动停止采集");
    if (chat_main_window_)
        chat_main_window_->stopTalkCapture();
    if (popup_ball_)
        if (auto* button = popup_ball_->findChild<QPushButton*>(QStringLiteral("pressVoiceBtn")))
            button->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/float_press_voice_off.png")));
}

}
