#pragma once

class QObject;
class SettingsSyncService;

namespace lumiaro {

class FloatWindowCoordinator;
class PlaySession;

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator, the room of the character on show, the play session `session` (which outlives it),
/// the desktop-wide hotkeys and the settings' uploads `sync` (which outlive it). Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, PlaySession& session,
                                        SettingsSyncService& sync);

}
