#pragma once

#include "platform/desktop/WindowHandle.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The top-level windows of every program on the desktop, as its window list shows them.
namespace platform::windows {

/// Tells of windows that appear in the desktop's list, come to the front or leave the list,
/// with the id of the process that owns each (0 when the window does not say). GUI thread.
class WindowEvents : public QObject {
    Q_OBJECT

public:
    /// Null where the desktop keeps no window list.
    static std::unique_ptr<WindowEvents> create();

signals:
    // The window travels as the number of its `WindowHandle`.
    void windowAdded(quint64 window, quint64 processId);
    void windowActivated(quint64 window, quint64 processId);
    void windowRemoved(quint64 window, quint64 processId);

protected:
    WindowEvents() = default;
};

/// In the desktop's stacking order, bottom first. Empty where there is no list.
std::vector<WindowHandle> list();
WindowHandle active();
/// 0 when the window does not say.
std::uint64_t processId(WindowHandle window);
std::string title(WindowHandle window);
/// The class part of the window's class hint.
std::string className(WindowHandle window);
bool isFullScreen(WindowHandle window);
bool isMinimized(WindowHandle window);
/// Mapped with all its ancestors, so that the desktop may show it; false when it is gone.
bool isShown(WindowHandle window);

/// A window's place on the desktop, in physical pixels of the whole desktop.
struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const
    {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};
/// Empty when the window is gone.
std::optional<Bounds> bounds(WindowHandle window);
/// The frontmost listed window, not minimised, that covers the point; none when no such window.
WindowHandle topLevelAt(int x, int y);

}
