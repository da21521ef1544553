#pragma once

class QObject;
class SettingsSyncService;

namespace lumiaro {

class FloatWindowCoordinator;
class HotkeyManager;
class LoginCoordinator;
class MainWindowManager;
class PlaySession;

/// Creates the float window's coordinator, owned by `owner`, and ties it to the host window's
/// navigator `windows`, the room of the character on show, the play session `session`, the
/// desktop-wide hotkeys `keys`, the settings' uploads `sync` and the login flow `login`, which
/// outlive it. Once at start-up.
FloatWindowCoordinator* linkFloatWindow(QObject* owner, MainWindowManager& windows,
                                        PlaySession& session, HotkeyManager& keys,
                                        SettingsSyncService& sync, LoginCoordinator& login);

}
