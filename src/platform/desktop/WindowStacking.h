#pragma once

#include <span>
#include <vector>

class QWindow;

namespace platform {

/// Of `windows`, those shown on the desktop, in its stacking order from the bottom up. A window
/// that the desktop framed is placed where its frame is. Empty without a window system.
std::vector<QWindow*> stackingOrder(std::span<QWindow* const> windows);

/// Lifts the window to the top of its band (the windows kept above others stay above the rest),
/// without activating it.
void raiseToTop(QWindow& window);

}
