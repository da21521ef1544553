#pragma once

namespace commerce {
class InnerPushService;
}

namespace lumiaro {

class MainWindowManager;

/// The desktop notifications of the program: the identity of its bubbles, a click on one (or on
/// a card's confirm button with nothing of its own to do) brings the host window forward, and the
/// renewal reminders of the room on show in `windows`, which outlives the notifier's links,
/// become a bubble, or the card where no bubble can be shown.
void linkDesktopNotifications(MainWindowManager& windows);

/// The corner cards of `pushes` show on the desktop, with their click and exposure pings.
void linkPopupPushes(commerce::InnerPushService& pushes);

}
