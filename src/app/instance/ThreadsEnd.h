#pragma once

namespace lumiaro {

namespace game {
class HostGameWatch;
}

/// Ends what the application owns that runs a thread of its own: the shared network manager and
/// the watch over the games' processes (`gameWatch`, may be null). As the application's children
/// they would go only once it is no more, while their threads may still be handling an event that
/// has no application left to go through. Called at the end of the shutdown, after the last step
/// that may use them, while the application still stands.
void endApplicationThreads(game::HostGameWatch* gameWatch);

}
