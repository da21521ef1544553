#include "app/links/FloatLink.h"

#include "app/instance/ProgramEnd.h"
#include "app/links/NotifyLink.h"
#include "audio/capture/TalkAudioCapture.h"
#include "chat/input/CurrentTypeButton.h"
#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "chat/model/voice/ChatVoice.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/FloatAnalyticsReporter.h"
#include "float/FloatHotkeyCoordinator.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/HostGameWatch.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "settings/sync/SettingsSyncService.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QPointer>

#include <memory>

namespace lumiaro {
namespace {

/// The page's push-to-talk answers the ball's (and so the hotkey's), and its float switch
/// drives the ball; both end with the page.
void bindChatPage(FloatWindowCoordinator* coordinator, ChatMainPage* page)
{
    if (!page)
        return;
    QObject::connect(page, &ChatMainPage::floatWindowVisibilityChangeRequested, coordinator,
                     &FloatWindowCoordinator::onFloatWindowVisibilityChangeRequested);
    chatpage::BotPanels* panels = page->botPanels();
    // The panel's switch follows the float switch, wherever it was turned.
    if (panels)
        QObject::connect(coordinator, &FloatWindowCoordinator::floatWindowVisibleChanged, panels,
                         &chatpage::BotPanels::setPetSwitchChecked);
    // The style picked in the pet panel is already stored, and a ball built later reads it; the
    // ball there shows the pet or the picture.
    coordinator->whenBallBuilt(page, [page = QPointer(page)](VyrPopupBall* ball) {
        if (!ball) {
            writeLog(LogWarning, "ChatMainPage",
                     "setupPetContainer: popupBall 未创建，桌宠风格信号未连接");
            return;
        }
        if (chatpage::BotPanels* panels = page ? page->botPanels() : nullptr)
            QObject::connect(
                panels, &chatpage::BotPanels::petStyleSelected, ball,
                [ball](UserConfig::PetStyle style) { ball->onPetStyleSelected(int(style)); });
    });
}

/// The character beginning to speak in the room of `page` sends a clip of the game being played
/// with the speech; the room of the page bound before stops doing so.
void linkSpeechClips(buddy::BuddyPlayStatus& status, ChatMainPage* page,
                     QMetaObject::Connection& link)
{
    QObject::disconnect(link);
    link = {};
    if (ChatRoomViewModel* room = page ? page->viewModel() : nullptr)
        link = QObject::connect(room, &ChatRoomViewModel::msgEventStartSpeaking, &status,
                                &buddy::BuddyPlayStatus::onMsgEventStartSpeaking,
                                Qt::UniqueConnection);
}

/// Ends the voice call and the play in the room on show, as the going of its page would.
void endCallAndPlay(const MainWindowManager& windows, PlaySession& session)
{
    const ChatRoomViewModel* room = windows.chatRoom();
    if (RoomPage* page = windows.roomPage(); page && room && !room->voiceSessionId().isEmpty())
        page->stopVoiceCall();
    if (session.state() != PlayState::Idle || session.status().playing())
        session.stop(PlayOrigin::WindowClosed);
}

}

FloatWindowCoordinator* linkFloatWindow(QObject* owner, MainWindowManager& windows,
                                        PlaySession& session, HotkeyManager& keys,
                                        AgentInfoManager& agents, CallModeVolumeService& callVolume,
                                        SettingsSyncService& sync, LoginCoordinator& login,
                                        DesktopNotifier& notifier, tray::TrayController& tray,
                                        const FloatAppHooks& app)
{
    FloatWindowHostCallbacks callbacks;
    callbacks.resumeSession = [login = QPointer(&login)] {
        writeLog(LogInfo, "LoginCoordinator", "resumeSession");
        if (login)
            login->triggerLogin();
    };
    // A call waits for the room's own push-to-talk to end as well as for the hotkey's.
    callbacks.roomCapturing = [&windows] {
        auto* page = qobject_cast<ChatMainPage*>(windows.chatPage());
        ChatRoomViewModel* room = page ? page->viewModel() : nullptr;
        const TalkAudioCapture* capture =
            room && room->voice() ? room->voice()->voice().talkCapture() : nullptr;
        return capture && capture->isCapturing();
    };
    callbacks.hideHostWindow = [&windows] {
        if (MainWindow* host = windows.hostWindow())
            host->hide();
    };
    callbacks.hasHostWindow = [&windows] { return windows.hostWindow() || windows.chatPage(); };
    callbacks.floatSwitchStored = [guarded = QPointer(&sync)](bool visible) {
        if (guarded)
            guarded->pushFloatingMode(visible);
    };
    auto* coordinator =
        new FloatWindowCoordinator(std::move(callbacks), session, keys, agents, callVolume, owner);
    // The session's word of a known game's start and end reaches the play follow through the
    // float window's own entry points, before anyone else hears it.
    QObject::connect(&session, &PlaySession::processStarted, coordinator,
                     &FloatWindowCoordinator::OnGameProcessStarted);
    QObject::connect(&session, &PlaySession::processStopped, coordinator,
                     &FloatWindowCoordinator::OnGameProcessStopped);
    linkDesktopNotifications(notifier, windows, app.activateMainWindow);
    // The play reports name the room on show.
    coordinator->analytics()->setRoomSource(
        [&windows]() -> std::optional<FloatAnalyticsReporter::Room> {
            auto* page = qobject_cast<ChatMainPage*>(windows.chatPage());
            if (!page)
                return std::nullopt;
            const ChatRoomViewModel* room = page->viewModel();
            return FloatAnalyticsReporter::Room{
                page->agentId(),
                room ? QString::fromStdString(room->roomInfo().chat_room_id()) : QString(),
                room ? &room->commerce() : nullptr};
        });
    // The play session's game-in and game-out go out from the float window's reporter, which
    // names the character on show.
    session.status().setPlayReports({[guarded = QPointer(coordinator)](const QString& gameId) {
                                         if (guarded)
                                             guarded->analytics()->reportGameIn(gameId);
                                     },
                                     [guarded = QPointer(coordinator)](const QString& gameId) {
                                         if (guarded)
                                             guarded->analytics()->reportGameOut(gameId);
                                     }});
    // A user who signs out still signs the ends of their call and their play, after the goodbye
    // beat, so that the server hears of them; the page's going finds both ended.
    QObject::connect(&login, &LoginCoordinator::aboutToClearSession, coordinator,
                     [&windows, &session] { endCallAndPlay(windows, session); });
    // A sign-in whose room is next loads the character's pet from the cache before the ball
    // first shows.
    QObject::connect(&login, &LoginCoordinator::chatRoomFound, coordinator,
                     [coordinator](const QString&, const QString& agent) {
                         coordinator->PrewarmFloatLive2D(agent);
                     });
    // Every process start the game watch sees is reported, with whether the screen may be
    // recorded; a name the game list no longer holds goes out with an empty game id.
    if (app.gameWatch)
        QObject::connect(
            app.gameWatch, &game::HostGameWatch::processStartSeen, coordinator,
            [coordinator, permission = QPointer(app.screenRecord)](const QString& gameId) {
                const bool authorized =
                    permission
                    && permission->screenRecordStatus() == buddy::PermissionStatus::Granted;
                coordinator->analytics()->reportGameStart(gameId, authorized);
            });

    QObject::connect(&windows, &MainWindowManager::hotkeysStartRequested, coordinator,
                     [&keys] { keys.Start(); });
    QObject::connect(
        &windows, &MainWindowManager::floatWindowShowRequested, coordinator,
        [coordinator] { coordinator->applyPopupBallVisible(true, QStringLiteral("floatSwitch")); });
    auto speechClips = std::make_shared<QMetaObject::Connection>();
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, coordinator,
                     [coordinator, &windows, &session, speechClips](QWidget* page) {
                         auto* chat = qobject_cast<ChatMainPage*>(page);
                         const bool anotherPage = chat != coordinator->chatPage();
                         coordinator->bindRoom(windows.chatRoom());
                         coordinator->ConnectChatMainWindowToFloatBall(chat);
                         bindChatPage(coordinator, chat);
                         coordinator->onMainWindowCreated(page);
                         // Once the ball has followed the sign-in, as the float window's
                         // wiring of a page ends.
                         if (anotherPage)
                             linkSpeechClips(session.status(), chat, *speechClips);
                         if (chat)
                             writeLog(LogInfo, "FloatWindowCoordinator",
                                      "msgEventStartSpeaking → BuddyPlayStatus 已连接");
                     });
    QObject::connect(&windows, &MainWindowManager::mainWindowDestroyed, coordinator,
                     &FloatWindowCoordinator::onMainWindowDestroyed);
    QObject::connect(&windows, &MainWindowManager::hotkeysStopRequested, coordinator,
                     [&keys] { keys.Stop(); });
    QObject::connect(coordinator, &FloatWindowCoordinator::openMainWindowRequested, owner,
                     [activate = app.activateMainWindow](int trigger) {
                         if (activate)
                             activate(trigger);
                     });
    // The room's call button and the hotkeys share one rule: no call while press-to-talk is held.
    CurrentTypeButton::setCallBlocker([keys = QPointer(&keys)] {
        return keys && keys->isPressVoiceHeld() ? FloatHotkeyCoordinator::refusalText(*keys)
                                                : QString();
    });
    // Closing the host window only hides it while the ball shows: a double click on the ball
    // brings it back.
    // The tray's preview names the character as the float window does.
    tray.setAgents(&agents);
    // The tray menu's pet entry turns the float switch on.
    tray.openPet = [guarded = QPointer(coordinator)] {
        if (guarded)
            guarded->applyFloatWindowVisible(true, QStringLiteral("floatSwitch"));
    };
    if (app.programEnd) {
        const QPointer<FloatWindowCoordinator> guarded(coordinator);
        app.programEnd->addCloseKeepsRunning([guarded] {
            return guarded && guarded->builtBall() && guarded->builtBall()->isVisible();
        });
    }
    return coordinator;
}

}
