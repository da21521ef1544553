#include "app/links/SettingsLink.h"

#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/play/PlayFlow.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/FloatWindowCoordinator.h"
#include "float/hotkeys/HotkeyManager.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/UserSession.h"
#include "settings/dialog/SettingsDialog.h"
#include "settings/host/SettingsHost.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/sync/SyncedSettings.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QPointer>

namespace lumiaro {
namespace {

/// The automatic play switch: a game that runs now starts play at once; switched off, a wait
/// that the switch began ends.
void followAutoGameMode(bool enabled)
{
    auto* page = qobject_cast<ChatMainPage*>(MainWindowManager::instance().chatPage());
    PlayFlow* flow = page ? page->playFlow() : nullptr;
    if (!flow)
        return;
    if (enabled) {
        if (PlaySession::isGameRunning({})
            && !MainWindowManager::instance().playStatus().playing()) {
            writeLog(LogInfo, "AutoGameMode",
                     "Auto game ON × game running × not playing → wait for audio before "
                     "StartPlaying");
            flow->requestAutoPlay({}, false);
        }
        return;
    }
    if (flow->waitingForAudio() && !flow->holdsContinuation() && !flow->launchRequested())
        flow->endAudioWait(true, QStringLiteral("auto_disabled"), false);
}

/// The volume of the character's voice reaches the server through the settings sync.
class SyncedVoiceVolume final : public VolumeSync {
public:
    bool isLoggedIn() const override { return UserSession::instance().isLoggedIn(); }
    void pushBotVoiceVolume(int volume) override
    {
        SettingsSyncService::instance().pushBotVoiceVolume(volume);
    }
};

void linkVoiceVolume(QObject& app)
{
    static SyncedVoiceVolume sync;
    GlobalVolumeService& volume = GlobalVolumeService::instance();
    volume.setSync(&sync);
    QObject::connect(&SettingsSyncService::instance(),
                     &SettingsSyncService::botVoiceVolumeDownloaded, &app, [&volume] {
                         // While a slider holds its own volume, that one stays the one heard.
                         if (volume.volume() == UserConfig::getBotVoiceVolume())
                             emit volume.volumeChanged(volume.volume());
                     });
}

QKeySequence hotkeyBinding(HotkeyId id)
{
    HotkeyManager& hotkeys = HotkeyManager::instance();
    // Before the room starts the desktop keys, the stored keys are the ones that will be bound.
    return hotkeys.isStarted() ? hotkeys.binding(id) : UserConfig::getShortcut(id);
}

}

void linkSettings(QObject& app, const SettingsLinks& links)
{
    auto& host = settings::SettingsHost::instance();
    settings::SettingsHost::Hooks hooks{
        .hotkeyBinding = hotkeyBinding,
        .setHotkeyBinding =
            [](HotkeyId id, const QKeySequence& sequence) {
                return HotkeyManager::instance().SetBinding(id, sequence);
            },
        .suspendHotkeys = [] { HotkeyManager::instance().SuspendAll(); },
        .resumeHotkeys = [] { HotkeyManager::instance().ResumeAll(); },
        .watchedMicKeyGame = [] { return HotkeyManager::instance().watchedGameId(); },
        .watchMicKeys =
            [](const QString& gameId, const QList<GameMicKey>& keys) {
                HotkeyManager::instance().WatchGameMicKeys(gameId, keys);
            },
        .applyFloatWindowVisible = {},
        .autoGameModeChanged = followAutoGameMode,
        .pageSessionId =
            [](int pageId) { return MainWindowManager::instance().pageSessionId(pageId); },
        .logout = [] { LoginCoordinator::instance().triggerLogout(true); },
        .games = links.games,
        .screenRecord = links.screenRecord,
    };
    if (FloatWindowCoordinator* coordinator = links.floatWindow) {
        const QPointer<FloatWindowCoordinator> guarded(coordinator);
        hooks.applyFloatWindowVisible = [guarded](bool visible, const QString& reason) {
            if (guarded)
                guarded->applyFloatWindowVisible(visible, reason);
        };
        QObject::connect(coordinator, &FloatWindowCoordinator::floatWindowVisibleChanged, &host,
                         &settings::SettingsHost::floatWindowVisibleChanged);
    }
    host.setHooks(std::move(hooks));

    linkVoiceVolume(app);
    SyncedSettings::setGameIdSource([games = links.games] {
        QStringList ids;
        if (games) {
            for (const game::GameCardData& card : games->getAllCardData())
                ids.append(card.gameId);
        }
        return ids;
    });

    MainWindowManager& windows = MainWindowManager::instance();
    if (vision::ScreenRecordPermissionManager* permission = links.screenRecord)
        QObject::connect(permission, &vision::ScreenRecordPermissionManager::openSettingsRequested,
                         &windows, [&windows] { windows.openSettings(SettingsDialog::BuddyPlay); });
    if (PlaySession* session = links.session)
        QObject::connect(&windows, &MainWindowManager::screenPermissionChanged, session,
                         &PlaySession::onScreenPermissionChanged);
}

}
