#pragma once

class QObject;

namespace lumiaro {

class MainWindowManager;
class PbzGameDataReceiver;

namespace buddy {
class BuddyPlayStatus;
}

/// Makes the game vision, hands it to the play session's record `play` (which outlives `owner`),
/// and feeds it the game data and the room on show in the navigator `windows`, which outlives it.
void linkGameVision(QObject* owner, MainWindowManager& windows, PbzGameDataReceiver* gameData,
                    buddy::BuddyPlayStatus& play);

}
