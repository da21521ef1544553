#pragma once

class QObject;

namespace lumiaro {

class FloatWindowCoordinator;
class HotkeyManager;
class PlaySession;

namespace game {
class GameListManager;
}

/// What the settings reach of the rest of the program; each may be absent.
struct SettingsLinks {
    FloatWindowCoordinator* floatWindow = nullptr;
    PlaySession* session = nullptr;
    /// The known games, whose open-mic keys are synced; it outlives the settings.
    game::GameListManager* games = nullptr;
};

/// Gives the settings what they change above them: the desktop hotkeys, the float window, the
/// chat page's play flow, the logout; and opens them from the permission guide. `keys`, the
/// desktop hotkeys the settings bind, outlive the settings.
void linkSettings(QObject& app, HotkeyManager& keys, const SettingsLinks& links = {});

}
