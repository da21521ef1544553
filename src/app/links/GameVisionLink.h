#pragma once

class QObject;

namespace lumiaro {

class PbzGameDataReceiver;

namespace buddy {
class BuddyPlayStatus;
}
namespace vision {
class ScreenRecordPermissionManager;
}

/// Makes the game vision, hands it to the play session's record `play` (which outlives `owner`),
/// and feeds it the room and the game data. The vision asks `permission`, which outlives it, and
/// its cards are the desktop's.
void linkGameVision(QObject* owner, PbzGameDataReceiver* gameData, buddy::BuddyPlayStatus& play,
                    vision::ScreenRecordPermissionManager& permission);

}
