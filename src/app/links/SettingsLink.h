#pragma once

class QObject;

namespace lumiaro {

class FloatWindowCoordinator;
class PlaySession;

namespace game {
class GameListManager;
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
    /// The screen recording consent, which the settings show and change; it outlives them.
    vision::ScreenRecordPermissionManager* screenRecord = nullptr;
};

/// Gives the settings what they change above them: the desktop hotkeys, the float window, the
/// chat page's play flow, the logout; and opens them from the permission guide.
void linkSettings(QObject& app, const SettingsLinks& links = {});

}
