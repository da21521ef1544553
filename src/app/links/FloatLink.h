#pragma once

class QObject;

namespace lumiaro {

class FloatWindowCoordinator;
class PlaySession;

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator, the room of the character on show, the play session `session` (which outlives it)
/// and the desktop-wide hotkeys. Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, PlaySession& session);

}
