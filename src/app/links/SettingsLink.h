#pragma once

class QObject;
class SettingsSyncService;

namespace lumiaro {

class FloatWindowCoordinator;
class GlobalVolumeService;
class HotkeyManager;
class LoginCoordinator;
class MainWindowManager;
class PlaySession;
class ProgramUpdates;

namespace game {
class GameListManager;
}
namespace settings {
class SettingsHost;
}
namespace vision {
class ScreenRecordPermissionManager;
}

/// What the settings reach of the rest of the program; each may be absent.
struct SettingsLinks {
    FloatWindowCoordinator* floatWindow = nullptr;
    PlaySession* session = nullptr;
    /// The known games, whose open-mic keys are synced; it outlives the settings.
    game::GameListManager* games = nullptr;
    /// The uploads of what the settings change; it outlives them.
    SettingsSyncService* sync = nullptr;
    /// The voice's volume outside calls, which the uploads send and refresh; it outlives them.
    GlobalVolumeService* globalVolume = nullptr;
    /// The login flow that the settings' logout ends.
    LoginCoordinator* login = nullptr;
    /// The screen recording consent, which the settings show and change; it outlives them.
    vision::ScreenRecordPermissionManager* screenRecord = nullptr;
    /// The program's updater, which the settings' manual check asks; it outlives them.
    ProgramUpdates* updates = nullptr;
};

/// Gives the settings what they change above them: the desktop hotkeys, the float window, the
/// chat page's play flow, the logout; and opens them from the permission guide.
/// `windows` is the navigator whose chat page's play flow and page sessions the settings reach;
/// it outlives them. `keys`, the desktop hotkeys the settings bind, outlive the settings.
/// `host` gets the hooks and goes to the navigator for its settings dialogs; it outlives them.
void linkSettings(QObject& app, MainWindowManager& windows, HotkeyManager& keys,
                  settings::SettingsHost& host, const SettingsLinks& links = {});

}
