#pragma once

#include "platform/desktop/WindowHandle.h"

#include <functional>

namespace lumiaro {

/// Points of a 3 × 3 grid over a window that must show the window itself (or another of the
/// program's windows) for it to count as seen.
inline constexpr int kCoverGridSide = 3;
/// Seen when at least 54 % of the grid shows ours: 6 of 9 points.
inline constexpr int kSeenPercentTimes10 = 540;

/// Whether `ownPoints` of the nine grid points showing our windows leave the window mostly covered.
constexpr bool mostlyCovered(int ownPoints)
{
    return ownPoints * 100 < kSeenPercentTimes10;
}

/// The nine grid points over a window at (`x`, `y`) of `width` × `height`, each handed to `visit`
/// in rows, top first; answers how many of them `visit` counted.
int countGridPoints(int x, int y, int width, int height,
                    const std::function<bool(int px, int py)>& visit);

/// True when other programs' windows hide most of `window` (a native window id): false for no
/// window, one that is not shown or minimised, or one whose place cannot be read.
bool isWindowMostlyCovered(platform::WindowHandle window);

}
