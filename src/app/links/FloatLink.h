#pragma once

class QObject;

namespace lumiaro {

class FloatWindowCoordinator;
class HotkeyManager;
class PlaySession;

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator, the room of the character on show, the play session `session` and the desktop-wide
/// hotkeys `keys` (both outlive it). Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, PlaySession& session, HotkeyManager& keys);

}
