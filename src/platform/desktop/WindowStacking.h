#pragma once

#include <span>
#include <vector>

class QWindow;

namespace platform {

/// Of `windows`, those shown on the desktop, in its stacking order from the bottom up. A window
/// that the desktop framed is placed where its frame is. Empty without a window system.
std::vector<QWindow*> stackingOrder(std::span<QWindow* const> windows);

/// Lifts the window to the top of its band (the windows kept above others stay above the rest),
/// without activating it. Answers the system's error code when it refused, else 0.
int raiseToTop(QWindow& window);

/// Puts `window`, one that the desktop does not manage, right below `sibling` (or the frame the
/// desktop put around it).
void stackBelow(QWindow& window, QWindow& sibling);

}
