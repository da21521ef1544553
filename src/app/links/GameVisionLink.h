#pragma once

class DesktopNotifier;
class QObject;

namespace wgc {
class WindowCapturer;
}

namespace lumiaro {

class MainWindowManager;
class PbzGameDataReceiver;

namespace buddy {
class BuddyPlayStatus;
}
namespace vision {
class ScreenRecordPermissionManager;
}

/// Makes the game vision, hands it to the play session's record `play` (which outlives `owner`),
/// and feeds it the game data and the room on show in the navigator `windows`, which outlives it.
/// The vision asks `permission` and captures with `capturer`, which both outlive it, and its
/// consent's cards are the cards of `notifier`, which outlives `permission`.
void linkGameVision(QObject* owner, MainWindowManager& windows, PbzGameDataReceiver* gameData,
                    buddy::BuddyPlayStatus& play, vision::ScreenRecordPermissionManager& permission,
                    wgc::WindowCapturer& capturer, DesktopNotifier& notifier);

}
