#pragma once

#include <QObject>

namespace lumiaro {

class PbzGameDataReceiver;

/// Ties the play session to what serves it: the game-data receiver runs while its game is played
/// with the shipped mod, and the installer finds that game. The returned object owns the
/// session's serving and stops the receiver for good at quit or when it is deleted.
QObject* linkGamePlay(PbzGameDataReceiver& receiver, QObject* parent);

}
