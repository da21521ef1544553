#pragma once

#include <functional>

class AgentInfoManager;
class DesktopNotifier;
class QObject;
class SettingsSyncService;

namespace lumiaro {

class CallModeVolumeService;
class FloatWindowCoordinator;
class HotkeyManager;
class LoginCoordinator;
class MainWindowManager;
class PlaySession;
class ProgramEnd;
namespace game {
class HostGameWatch;
}
namespace tray {
class TrayController;
}
namespace vision {
class ScreenRecordPermissionManager;
}

/// What the float window asks of the application object; a part left empty is not asked.
struct FloatAppHooks {
    /// Brings the host window forward for one of the launch report's triggers.
    std::function<void(int trigger)> activateMainWindow;
    /// Closing the host window keeps the program running while the ball shows.
    ProgramEnd* programEnd = nullptr;
    /// A game's start is reported with whether it allows the screen to be recorded; without it,
    /// as not allowed.
    vision::ScreenRecordPermissionManager* screenRecord = nullptr;
    /// Each process start it sees sends the game start report; without it, none is sent.
    game::HostGameWatch* gameWatch = nullptr;
};

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator `windows`, the room of the character on show, the play session `session`, the
/// desktop-wide hotkeys `keys`, what is known of the characters `agents`, the call's voice switch
/// and volume `callVolume`, the settings' uploads `sync`, the login flow `login`, the desktop's
/// notifications `notifier` and the tray `tray` (its preview's names and its pet entry), which
/// outlive it, and to what `app` gives of the application object. Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, MainWindowManager& windows,
                                        PlaySession& session, HotkeyManager& keys,
                                        AgentInfoManager& agents, CallModeVolumeService& callVolume,
                                        SettingsSyncService& sync, LoginCoordinator& login,
                                        DesktopNotifier& notifier, tray::TrayController& tray,
                                        const FloatAppHooks& app = {});

}
