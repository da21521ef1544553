#pragma once

class VyrApp;

namespace lumiaro {

/// Watches the known games once a room is shown, refreshes their list with every room, and tells
/// the application when one starts or stops.
void linkGames(VyrApp& app);

}
