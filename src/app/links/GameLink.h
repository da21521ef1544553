#pragma once

class VyrApp;

namespace lumiaro {

class GameProcessEvents;

/// Watches the known games once a room is shown, and tells the application when one starts or
/// stops. Returns the page's answers to them, owned by `app`.
GameProcessEvents& linkGames(VyrApp& app);

}
