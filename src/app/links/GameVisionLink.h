#pragma once

class QObject;

namespace lumiaro {

class PbzGameDataReceiver;

/// Makes the game vision, hands it to the play session, and feeds it the room and the game data.
void linkGameVision(QObject* owner, PbzGameDataReceiver* gameData);

}
