#pragma once

class AgentInfoManager;
class QObject;

namespace lumiaro {

class FloatWindowCoordinator;
class HotkeyManager;
class PlaySession;

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator, the room of the character on show, the play session `session`, the desktop-wide
/// hotkeys `keys` and what is known of the characters `agents` (all outlive it). Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, PlaySession& session, HotkeyManager& keys,
                                        AgentInfoManager& agents);

}
