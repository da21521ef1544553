#pragma once

#include <functional>

class DesktopNotifier;

namespace commerce {
class InnerPushService;
}

namespace lumiaro {

class MainWindowManager;

/// The desktop notifications of the program through `notifier`: the identity of its bubbles, a
/// click on one (or on a card's confirm button with nothing of its own to do) brings the host
/// window forward, and the renewal reminders of the room on show in `windows`, which outlives the
/// notifier's links, become a bubble, or the card where no bubble can be shown.
/// `activateMainWindow` brings the host window forward; left empty, a click does not.
void linkDesktopNotifications(DesktopNotifier& notifier, MainWindowManager& windows,
                              std::function<void(int trigger)> activateMainWindow);

/// The corner cards of `pushes` show on the desktop through `notifier`, with their click and
/// exposure pings.
void linkPopupPushes(DesktopNotifier& notifier, commerce::InnerPushService& pushes);

}
