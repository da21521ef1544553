#include "app/links/VoiceChangerLink.h"

#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/model/room/RoomVoice.h"
#include "core/log/Log.h"
#include "float/FloatMiniMenuCoordinator.h"
#include "float/FloatWindowCoordinator.h"
#include "float/ball/PopupBallModel.h"
#include "float/ball/VyrPopupBall.h"
#include "float/hotkeys/HotkeyManager.h"
#include "float/menu/FloatMiniMenuViewModel.h"
#include "game/PlaySession.h"
#include "game/detect/HostGameWatch.h"
#include "mainwindow/MainWindowManager.h"
#include "net/NyoWebSocketClient.h"
#include "ui/toast/ToastWidget.h"
#include "voicechanger/MouthSubstituteService.h"
#include "voicechanger/MouthSubstituteViewModel.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/views/VoiceChangerPreview.h"
#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include <QPointer>

namespace lumiaro {

namespace {

/// Where a dialog of the voice changer goes: over the chat page, else over the host window.
QWidget* dialogHost(const MainWindowManager& windows)
{
    if (QWidget* page = windows.chatPage())
        return page;
    return windows.hostWindow();
}

/// Any known game that still runs keeps the processing on.
void followGames(VoiceChanger& changer, PlaySession& session)
{
    QObject::connect(&session, &PlaySession::gameProcessStateChanged, &changer,
                     [&changer](const QString&, bool running) {
                         changer.setGameRunning(running || PlaySession::isGameRunning(QString()));
                     });
}

/// The character's speech comes only over the main socket: once it drops, the game would hear
/// nothing from a mouth that still looks switched on. With the mouth off nothing stops, and the
/// user who switched it off is not told that it stopped.
class MouthDropListener : public QObject {
public:
    explicit MouthDropListener(IMouthSubstituteService* service)
        : QObject(service)
        , m_service(service)
    {
    }

    void onMainSocketDropped()
    {
        if (m_service->isMouthEnabled())
            m_service->onBotDisconnected();
    }

private:
    IMouthSubstituteService* m_service; // its parent
};

void linkFloat(VoiceChanger& changer, FloatWindowCoordinator* coordinator,
               MouthSubstituteViewModel* mouth, MainWindowManager& windows)
{
    QObject::connect(&changer, &VoiceChanger::enabledChanged, coordinator, [coordinator](bool on) {
        if (VyrPopupBall* ball = coordinator->builtBall()) {
            ball->model()->setVoiceChangerActive(on);
            writeLog(LogInfo, "FloatVoice", "VoiceChanger enabledChanged → %s, 悬浮球已同步",
                     on ? "true" : "false");
        }
    });
    // The ball, built after the first page, starts from the changer's state, not from its own
    // default.
    coordinator->whenBallBuilt(mouth, [&changer, coordinator, mouth, &windows](VyrPopupBall* ball) {
        if (!ball)
            return;
        ball->model()->setVoiceChangerActive(changer.isEnabled());
        writeLog(LogInfo, "FloatVoice", "SyncVoiceChangerState: enabled=%s",
                 changer.isEnabled() ? "YES" : "NO");
        if (FloatMiniMenuCoordinator* menu = coordinator->miniMenu()) {
            QObject::connect(menu, &FloatMiniMenuCoordinator::startVoiceChangerRequested, &changer,
                             [&changer, &windows] {
                                 VoiceChangerPreview::startOrChoose(changer, dialogHost(windows));
                             });
            FloatMiniMenuViewModel* menuModel = menu->viewModel();
            QObject::connect(mouth, &MouthSubstituteViewModel::enabledChanged, menuModel,
                             [menuModel](bool enabled) {
                                 try {
                                     menuModel->onMouthSubstituteEnabledChanged(enabled);
                                 } catch (...) {
                                     writeLog(LogWarning, "FloatVoice",
                                              "mouthEnabled bridge: 异常");
                                 }
                             });
            menu->viewModel()->onMouthSubstituteEnabledChanged(mouth->enabled());
            endVoiceChangeFromMiniMenu(changer, *menu, *ball);
        }
        QObject::connect(ball, &VyrPopupBall::endVoiceChangeBtnClicked, &changer, [&changer, ball] {
            if (!changer.isEnabled())
                return;
            changer.setEnabled(false);
            ball->model()->setVoiceChangerActive(false);
            writeLog(LogInfo, "FloatVoice", "悬浮球关闭变声");
        });
        QObject::connect(ball, &VyrPopupBall::mouthCloseBtnClicked, mouth,
                         &MouthSubstituteViewModel::toggle);
    });
}

}

void followGameWatch(VoiceChanger& changer, game::HostGameWatch& watch)
{
    QObject::connect(&watch, &game::HostGameWatch::runningGamesChecked, &changer,
                     &VoiceChanger::setGameRunning);
}

void endVoiceChangeWithChatPages(VoiceChanger& changer, MainWindowManager& windows)
{
    QObject::connect(&windows, &MainWindowManager::mainWindowCreated, &changer,
                     [&changer](QWidget* page) {
                         if (!page)
                             return;
                         QObject::connect(page, &QObject::destroyed, &changer, [&changer] {
                             changer.setEnabled(false);
                             changer.resetAudioEffect();
                         });
                     });
}

void endVoiceChangeFromMiniMenu(VoiceChanger& changer, FloatMiniMenuCoordinator& menu,
                                VyrPopupBall& ball)
{
    QObject::connect(
        &menu, &FloatMiniMenuCoordinator::endVoiceChangerRequested, &ball, [&changer, &ball] {
            if (!changer.isEnabled())
                return;
            changer.setEnabled(false);
            ball.model()->setVoiceChangerActive(false);
            writeLog(LogInfo, "FloatMiniMenu", "FloatMiniMenu function popup: 结束变声");
        });
}

void linkMouthToRooms(IMouthSubstituteService* service, MainWindowManager& windows)
{
    const QPointer<IMouthSubstituteService> guarded(service);
    auto* drops = new MouthDropListener(service);
    QObject::connect(
        &windows, &MainWindowManager::mainWindowCreated, service, [guarded, drops, &windows] {
            ChatRoomViewModel* room = windows.chatRoom();
            if (!room || !guarded)
                return;
            if (room->voice())
                room->voice()->setMouthService(guarded.data());
            if (NyoWebSocketClient* socket = room->mainWsClient())
                QObject::connect(socket, &NyoWebSocketClient::disconnected, drops,
                                 &MouthDropListener::onMainSocketDropped, Qt::UniqueConnection);
        });
    QObject::connect(&windows, &MainWindowManager::mainWindowDestroyed, service, [guarded] {
        if (guarded)
            guarded->stop();
    });
}

void linkVoiceChanger(QObject& app, MainWindowManager& windows, VoiceChanger& changer,
                      FloatWindowCoordinator& floatWindow, PlaySession& session,
                      game::HostGameWatch& watch, HotkeyManager& keys)
{
    VoiceChangerPreview::setStopHotkeyText([keys = QPointer(&keys)] {
        return keys ? keys->binding(HotkeyId::ToggleVoiceChange).toString(QKeySequence::NativeText)
                    : QString();
    });
    followGames(changer, session);
    followGameWatch(changer, watch);
    endVoiceChangeWithChatPages(changer, windows);

    // One mouth substitute for the program: every room the navigator opens feeds it.
    auto* service = new MouthSubstituteService(changer.bridges(), &changer, &app);
    auto* mouth = new MouthSubstituteViewModel(&app);
    mouth->setService(service);
    QObject::connect(
        mouth, &MouthSubstituteViewModel::errorOccurred, &app,
        [&windows](const QString& message) { ToastWidget::show(dialogHost(windows), message); });
    linkMouthToRooms(service, windows);
    // The first switch-on of a run shows where the game must be told to listen to the cable.
    QObject::connect(mouth, &MouthSubstituteViewModel::enabledChanged, &app, [&windows](bool on) {
        static bool guided = false;
        QWidget* host = dialogHost(windows);
        if (!on || guided || !host)
            return;
        guided = true;
        auto* guide = new MouthSubstituteGuideDialog(host);
        guide->dialog()->show();
        guide->dialog()->raise();
    });
    linkFloat(changer, &floatWindow, mouth, windows);
}

}
