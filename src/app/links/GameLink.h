#pragma once

class VyrApp;

namespace lumiaro {

class PlaySession;

namespace game {
class HostGameWatch;
}

/// The owner of the play session and the watch of the known games that feeds it.
struct GameLinks {
    PlaySession* session = nullptr;
    game::HostGameWatch* watch = nullptr;
};

/// Watches the known games once a room is shown and tells the play session when one starts or
/// stops. Both are owned by `app`.
GameLinks linkGames(VyrApp& app);

}
