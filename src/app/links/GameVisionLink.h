#pragma once

class QObject;

namespace lumiaro {

class PbzGameDataReceiver;

namespace buddy {
class BuddyPlayStatus;
}

/// Makes the game vision, hands it to the play session's record `play` (which outlives `owner`),
/// and feeds it the room and the game data.
void linkGameVision(QObject* owner, PbzGameDataReceiver* gameData, buddy::BuddyPlayStatus& play);

}
