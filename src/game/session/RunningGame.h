#pragma once

#include <QString>

namespace lumiaro::buddy {

/// The id of the first listed game that runs, or empty. A game without launchers of its own also
/// runs while its login launcher does, unless that is the shared store client.
QString findRunningGameId();
/// The first listed game's id, or empty without a list.
QString firstListedGameId();

}
