#pragma once

#include "platform/desktop/WindowHandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// What the window system tells of another program's top-level window. Texts are UTF-8.
struct OtherWindow {
    WindowHandle handle = WindowHandle::none;
    std::string title;
    /// The class that the program gave its window.
    std::string className;
    /// The file name of the program's executable, as the process list names it (a Windows
    /// program run through a compatibility layer by its Windows file name); empty when its
    /// process cannot be read.
    std::string exeName;
    int width = 0;
    int height = 0;
    bool visible = false;
    bool minimised = false;
    /// A utility window or one kept off the taskbar.
    bool toolWindow = false;
};

/// Every top-level window that the desktop manages, oldest first; empty without a desktop.
/// Callable from any thread.
std::vector<OtherWindow> topLevelWindows();

/// False when the window no longer exists.
bool windowExists(WindowHandle window);
/// True when it is iconified; false also when it does not exist.
bool windowMinimised(WindowHandle window);

}
