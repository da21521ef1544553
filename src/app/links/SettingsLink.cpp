#include "app/links/SettingsLink.h"
#include "app/links/ProgramUpdates.h"

#include "audio/volume/GlobalVolumeService.h"
#include "chat/mainpage/ChatMainPage.h"
#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/FloatWindowCoordinator.h"
#include "float/hotkeys/HotkeyManager.h"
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

/// The automatic play switch asks the play session, while a chat page can hold its start.
void followAutoGameMode(MainWindowManager& windows, PlaySession* session, bool enabled)
{
    auto* page = qobject_cast<ChatMainPage*>(windows.chatPage());
    if (!session || !page || !page->playFlow())
        return;
    session->onAutoPlaySwitched(enabled);
}

/// The volume of the character's voice reaches the server through the settings sync.
class SyncedVoiceVolume final : public VolumeSync {
public:
    bool isLoggedIn() const override { return UserSession::instance().isLoggedIn(); }
    void pushBotVoiceVolume(int volume) override
    {
        if (service)
            service->pushBotVoiceVolume(volume);
    }

    QPointer<SettingsSyncService> service;
};

void linkVoiceVolume(QObject& app, SettingsSyncService& service, GlobalVolumeService& volume)
{
    static SyncedVoiceVolume sync;
    sync.service = &service;
    volume.setSync(&sync);
    QObject::connect(&service, &SettingsSyncService::botVoiceVolumeDownloaded, &app, [&volume] {
        // While a slider holds its own volume, that one stays the one heard.
        if (volume.volume() == UserConfig::getBotVoiceVolume())
            emit volume.volumeChanged(volume.volume());
    });
}

QKeySequence hotkeyBinding(const HotkeyManager* hotkeys, HotkeyId id)
{
    // Before the room starts the desktop keys, the stored keys are the ones that will be bound.
    return hotkeys && hotkeys->isStarted() ? hotkeys->binding(id) : UserConfig::getShortcut(id);
}

}

void linkSettings(QObject& app, MainWindowManager& windows, HotkeyManager& keys,
                  settings::SettingsHost& host, const SettingsLinks& links)
{
    windows.setSettingsHost(host);
    // The hooks outlive no hotkeys and no navigator: each asks whether they are still there.
    const QPointer<HotkeyManager> hotkeys(&keys);
    const QPointer<MainWindowManager> navigator(&windows);
    settings::SettingsHost::Hooks hooks{
        .hotkeyBinding = [hotkeys](HotkeyId id) { return hotkeyBinding(hotkeys, id); },
        .setHotkeyBinding =
            [hotkeys](HotkeyId id, const QKeySequence& sequence) {
                return hotkeys && hotkeys->SetBinding(id, sequence);
            },
        .suspendHotkeys =
            [hotkeys] {
                if (hotkeys)
                    hotkeys->SuspendAll();
            },
        .resumeHotkeys =
            [hotkeys] {
                if (hotkeys)
                    hotkeys->ResumeAll();
            },
        .watchedMicKeyGame = [hotkeys] { return hotkeys ? hotkeys->watchedGameId() : QString(); },
        .watchMicKeys =
            [hotkeys](const QString& gameId, const QList<GameMicKey>& micKeys) {
                if (hotkeys)
                    hotkeys->WatchGameMicKeys(gameId, micKeys);
            },
        .applyFloatWindowVisible = {},
        .autoGameModeChanged =
            [navigator, session = QPointer(links.session)](bool enabled) {
                if (navigator)
                    followAutoGameMode(*navigator, session, enabled);
            },
        .pageSessionId =
            [navigator](int pageId) {
                return navigator ? navigator->pageSessionId(pageId) : std::string();
            },
        .logout = {},
        .games = links.games,
        .sync = links.sync,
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
    if (LoginCoordinator* login = links.login)
        hooks.logout = [guarded = QPointer(login)] {
            if (guarded)
                guarded->triggerLogout(true);
        };
    if (ProgramUpdates* updates = links.updates)
        hooks.checkForUpdates = [updates] { updates->checkNow(); };
    host.setHooks(std::move(hooks));

    if (links.sync && links.globalVolume)
        linkVoiceVolume(app, *links.sync, *links.globalVolume);
    // A key that the server has had the last word on is bound as one chosen on the shortcut page.
    if (links.sync)
        QObject::connect(links.sync, &SettingsSyncService::hotkeyDownloaded, &host,
                         [&host](HotkeyId id, const QKeySequence& sequence) {
                             host.setHotkeyBinding(id, sequence);
                         });
    SyncedSettings::setGameIdSource([games = links.games] {
        QStringList ids;
        if (games) {
            for (const game::GameCardData& card : games->getAllCardData())
                ids.append(card.gameId);
        }
        return ids;
    });

    if (vision::ScreenRecordPermissionManager* permission = links.screenRecord)
        QObject::connect(permission, &vision::ScreenRecordPermissionManager::openSettingsRequested,
                         &windows, [&windows] { windows.openSettings(SettingsDialog::BuddyPlay); });
    if (PlaySession* session = links.session)
        QObject::connect(&windows, &MainWindowManager::screenPermissionChanged, session,
                         &PlaySession::onScreenPermissionChanged);
}

}
