#pragma once

class CommerceService;
class DesktopNotifier;
class MainConnection;
class QObject;
class RedDotService;
class SettingsSyncService;

namespace lumiaro {

class MainWindowManager;

namespace buddy {
class BuddyPlayStatus;
}
namespace tray {
class TrayController;
}

/// The program's main connection, a child of `owner`, wired to what it serves: the session that
/// its server may end, the host window of `navigator` (which outlives it) whose teardown closes
/// its socket, and the features that
/// hear their pushes on it (the red dots on `redDots` and the wallet of `commerce`, which outlive
/// it; the pushes that read the play session's record `play`, which outlives `owner`), and the
/// settings' uploads `sync`, which outlive it and send again what the server missed, and the
/// desktop's notifications `notifier` and the tray `tray`, which outlive it and show its corner
/// cards and common notifications. GUI thread, at start-up.
MainConnection* startMainConnection(QObject* owner, MainWindowManager& navigator,
                                    RedDotService& redDots, CommerceService& commerce,
                                    const buddy::BuddyPlayStatus& play, SettingsSyncService& sync,
                                    DesktopNotifier& notifier, tray::TrayController& tray);

}
