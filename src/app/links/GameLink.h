#pragma once

class QObject;

namespace lumiaro {

class MainWindowManager;
class PlaySession;

namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class GameListManager;
class HostGameWatch;
}

/// The owner of the play session and the watch of the known games that feeds it.
struct GameLinks {
    PlaySession* session = nullptr;
    game::HostGameWatch* watch = nullptr;
    /// The known games that both read; it outlives them.
    game::GameListManager* list = nullptr;
};

/// Watches the known games once the first room is ready and tells the play session when one starts
/// or stops. Both are owned by `app`; the session is made over `play`, and the navigator `windows`
/// gives its record and the games to its rooms; both outlive it.
GameLinks linkGames(QObject& app, MainWindowManager& windows, buddy::BuddyPlayStatus& play);

}
