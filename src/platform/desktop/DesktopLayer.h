#pragma once

#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/FloatingWindow.h"
#include "platform/desktop/WindowHandle.h"

#include <QRect>
#include <QRegion>

#include <vector>

class QWindow;

namespace platform {

/// A window of the desktop layer: the desktop itself or a window that another program (a file
/// manager's icon view) has made part of the desktop.
struct DesktopLayerWindow {
    WindowHandle handle = WindowHandle::none;
    QRect geometry;
    bool viewable = false;
    /// The window shows the desktop's icons (it belongs to another program).
    bool iconView = false;
};

/// The desktop as the system has it now.
struct DesktopTree {
    /// The window that every desktop window lives in; none without a window system.
    WindowHandle desktop = WindowHandle::none;
    /// The icon view that the desktop holds directly, if any.
    WindowHandle iconView = WindowHandle::none;
    /// Full-screen layers of the desktop that hold no icons, lowest first. Here the desktop's own
    /// background is one of them.
    std::vector<DesktopLayerWindow> layers;
    QSize primaryMonitor;
};

/// What the system says of a window that was put into the desktop.
struct EmbeddedWindowState {
    bool exists = false;
    WindowHandle parent = WindowHandle::none;
    /// It is part of the desktop rather than an ordinary window.
    bool partOfDesktop = false;
    /// Asked to be shown.
    bool shown = false;
    /// Shown, and so is every window it lies in.
    bool visible = false;
    bool hostVisible = false;
    QRect geometry;
    QRect hostGeometry;
};

DesktopTree desktopTree();
WindowHandle windowHandle(const QWindow& window);

/// Makes `window` a part of `desktop`: it lies below every ordinary window, takes no input and
/// no focus, and is left out of task bars. False when the window system refused.
bool makePartOfDesktop(QWindow& window, WindowHandle desktop);
/// Stacks `window` directly below `iconView`, so that the icons stay in front of it; at the very
/// bottom when there is none.
bool placeBelowIcons(QWindow& window, WindowHandle iconView);
EmbeddedWindowState embeddedWindowState(const QWindow& window, WindowHandle host);
/// Whether `window` lies below `other` in the desktop's stacking order.
bool isStackedBelow(WindowHandle window, WindowHandle other);

// The input region itself is set with `setInputRegion` of FloatingWindow.h.
/// The input region as the window system has it, in window coordinates.
QRegion inputRegion(const QWindow& window);

}
