#pragma once

#include "platform/desktop/DesktopLayer.h"

#include <QSize>
#include <QString>

#include <vector>

class QWindow;

namespace lumiaro::botskin {

/// Which layout of the desktop's windows the video window was put into.
enum class DesktopHostKind : int {
    None = 0,
    /// The desktop holds a wallpaper layer and the icon view side by side.
    ProgmanNestedWorkerW = 1,
    /// Separate top-level layers: one with the icons, an empty full-screen one for the wallpaper.
    SplitWorkerW = 2,
    /// The desktop holds the icon view directly and no wallpaper layer.
    ProgmanWithDefView = 3,
};

const char* desktopHostKindText(DesktopHostKind kind);

using platform::WindowHandle;

struct DesktopHostInfo {
    WindowHandle host = WindowHandle::none;
    /// The icon view of the chosen layout; none when unknown.
    WindowHandle defView = WindowHandle::none;
    DesktopHostKind kind = DesktopHostKind::None;
    /// The host holds the icon view itself: the video window must be ordered below the icons.
    bool siblingOfDefView = false;
};

/// One top-level layer of the desktop, in the order the system lists them, topmost first.
struct WorkerWInfo {
    WindowHandle hwnd = WindowHandle::none;
    WindowHandle defView = WindowHandle::none;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool hasDefView = false;
};

struct SplitWorkerWChoice {
    WindowHandle wallpaperLayer = WindowHandle::none;
    WindowHandle iconLayer = WindowHandle::none;
    WindowHandle iconDefView = WindowHandle::none;
    int total = 0;
};

/// The desktop's windows as the layouts are told apart.
struct DesktopWindows {
    WindowHandle progman = WindowHandle::none;
    WindowHandle nestedWorkerW = WindowHandle::none;
    WindowHandle progmanDefView = WindowHandle::none;
    std::vector<WorkerWInfo> topLevelWorkerW;
    /// Empty when unknown.
    QSize primaryMonitor;
};

/// The wallpaper layer: an empty layer at least 80 % of the primary monitor, preferably one that
/// lies below the icon layer; and the icon layer itself.
SplitWorkerWChoice selectSplitWorkerW(const std::vector<WorkerWInfo>& layers, QSize primaryMonitor);
/// The first layout that fits. `verbose` when a video window is about to be embedded: only then
/// are the selection lines logged.
DesktopHostInfo chooseDesktopHost(const DesktopWindows& windows, bool verbose);
/// The checks of an embedded window, in order; false with a warning at the first that fails.
bool verifyEmbedded(const platform::EmbeddedWindowState& state, WindowHandle child,
                    WindowHandle host, QSize primaryMonitor);

/// The desktop of this system in the terms of `chooseDesktopHost`.
DesktopWindows currentDesktopWindows();
DesktopHostInfo FindDesktopHost(bool verbose);
bool ReparentToDesktop(QWindow& child, const DesktopHostInfo& host);
bool PlaceAboveIcons(QWindow& child, const DesktopHostInfo& host);
bool VerifyEmbedded(const QWindow& child, WindowHandle host);
void dumpDesktopDiagnostics(const char* reason);
QString describeWindow(WindowHandle window);

}
