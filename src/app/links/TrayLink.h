#pragma once

#include <functional>

class DesktopNotifier;
class QGuiApplication;

namespace commerce {
class InnerPushService;
}

namespace lumiaro {

class MainWindowManager;
class ProgramEnd;
namespace tray {
class TrayController;
}

/// Sets up the tray `tray` for the program: its menu and double click bring back the host window of
/// `windows`, which outlives the tray's links, through `activateMainWindow` with the tray's
/// trigger, its blink stops when the user comes back to the chat of `app`, its links go to the
/// program's link router, and closing the host
/// window keeps the program running there. Once at start-up. The icon is made the first time
/// something needs it while `available` (by default, whether the desktop has a system tray)
/// answers true; until then nothing of the tray is created.
void linkTray(QGuiApplication& app, tray::TrayController& tray,
              std::function<void(int trigger)> activateMainWindow, MainWindowManager& windows,
              ProgramEnd& programEnd, std::function<bool()> available = {});

/// The user has just brought the program to the front: on the next event-loop turn, once the
/// activation has been handled, `tray` stops blinking, whether the host window took the focus
/// or not.
void stopTrayFlashAfterActivation(tray::TrayController& tray);

/// The common notifications of `pushes` become the preview of a new message of `tray`, and its
/// corner cards the desktop's notification cards of `notifier`; both outlive them.
void linkTrayPushes(commerce::InnerPushService& pushes, DesktopNotifier& notifier,
                    tray::TrayController& tray);

}
