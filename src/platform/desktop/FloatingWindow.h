#pragma once

#include <QRegion>
#include <Qt>

class QWindow;

namespace platform {

/// The flags of a window that floats over every other, games included, outside the desktop's
/// own window management, so that nothing the desktop adds around it catches a click.
Qt::WindowFlags floatingWindowFlags();

/// Keeps a top-level window above the others, out of the task bar and the window switcher, and
/// away from the keyboard focus until `setTakesFocus` lets it have it. Call it once the window
/// has its native handle; again after each show, since some desktops forget the state on a map.
void makeFloating(QWindow& window);

/// What keeping a window out of the task bar met: the system's error codes, 0 for none.
struct TaskbarHiding {
    /// The window's own state could not be changed.
    int styleError = 0;
    /// The state was changed, but the desktop could not be told of it.
    int refreshError = 0;
};

/// Keeps a window that has its native handle out of the task bar and the window switcher. A
/// window that is out of them already is left as it is.
TaskbarHiding hideFromTaskbar(QWindow& window);

/// Whether the desktop may give the window the keyboard focus (a click into a text field that
/// floats over a game). The window is not activated here.
void setTakesFocus(QWindow& window, bool takesFocus);

/// Pointer input reaches the window only inside `region` (logical pixels of the window); a click
/// anywhere else goes to whatever lies beneath, as if the window were not there. An empty region
/// lets every click through.
void setInputRegion(QWindow& window, const QRegion& region);

/// The whole window takes pointer input again.
void clearInputRegion(QWindow& window);

}
