#pragma once

#include "platform/desktop/WindowHandle.h"

namespace lumiaro::game {

/// The first window in the desktop's list whose process is one of the game's processes and,
/// where the game names window classes, whose class holds one of them; none when the game has no
/// such window. A `gameId` of 0 or below accepts every known game.
platform::WindowHandle findWindowOfGame(int gameId);

}
