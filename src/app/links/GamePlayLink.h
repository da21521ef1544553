#pragma once

#include <QObject>
#include <QPointer>

namespace lumiaro {

class FloatWindowCoordinator;
class MainWindowManager;
class PbzGameDataReceiver;
class PlaySession;

namespace buddy {
class BuddyPlayStatus;
}

/// What the play links reach of the rest of the program; the application fills it as it makes
/// them, before the first page.
struct GamePlayScreens {
    QPointer<PlaySession> session;
    QPointer<FloatWindowCoordinator> floatWindow;
};

/// Ties the play session to what serves it: the game-data receiver runs while its game is played
/// with the shipped mod, and the installer finds that game. The returned object owns the
/// session's serving and stops the receiver for good at quit or when it is deleted. Each page's
/// play flow, play area and launches are handed the play session of `screens`, which must
/// outlive the pages; the session's few hooks (the skills popup, the call) reach the newest page.
/// `status` is the session's record, which outlives the returned object; the pages are those that
/// the navigator `windows` mounts.
QObject* linkGamePlay(PbzGameDataReceiver& receiver, QObject* parent, MainWindowManager& windows,
                      const GamePlayScreens& screens, buddy::BuddyPlayStatus& status);

}
