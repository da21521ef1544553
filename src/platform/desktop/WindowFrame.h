#pragma once

#include <Qt>

class QWindow;

namespace platform {

/// What the system adds around a window that draws its own caption.
struct FrameStyle {
    bool shadow = true;
    bool dark = true;
    /// In logical pixels; 0 gives square corners.
    int cornerRadius = 0;
};

/// The window flags under which the whole window is ours to paint.
Qt::WindowFlags captionlessWindowFlags();

/// Call it again after each resize. What the desktop cannot do is left undone; true when the
/// window got the rounded corners it asked for.
bool applyFrameStyle(QWindow& window, const FrameStyle& style);

/// False when the user has asked the desktop for less motion.
bool systemAnimationsEnabled();

}
