#pragma once

#include <QString>

namespace lumiaro::game {
class GameListManager;
}

namespace lumiaro::buddy {

/// The id of the first game of `games` that runs, or empty. A game without launchers of its own
/// also runs while its login launcher does, unless that is the shared store client.
QString findRunningGameId(game::GameListManager& games);
/// The first listed game's id, or empty without a list.
QString firstListedGameId(game::GameListManager& games);

}
