#pragma once

#include <QApplication>
#include <QPointer>

#include <memory>

namespace wgc {
class WindowCapturer;
}

class AgentInfoManager;
class AppLaunchReporter;
class CommerceService;
class DesktopNotifier;
namespace commerce {
class PlayEnergyQualify;
}
class MailboxService;
class MainConnection;
namespace platform {
class SystemNotifications;
}
class RedDotService;
class SettingsSyncService;
class WatchedAudioDevices;

namespace lumiaro {
class AudioBridgeManager;
class CallModeVolumeService;
class GlobalVolumeService;
struct GamePlayScreens;
class HotkeyManager;
class LoginCoordinator;
class MainWindowManager;
class ProgramUpdates;
class MonitorPowerEventFilter;
class PlayEndDeferral;
class PbzGameDataReceiver;
class ProgramEnd;
class ResolutionChangeDialog;
class ScreenChangeDetector;
class VoiceChanger;
namespace botskin {
class DailySkinManager;
}
namespace buddy {
class BuddyPlayStatus;
}
namespace game {
class HostGameWatch;
}
namespace settings {
class SettingsHost;
}
namespace tray {
class TrayController;
}
namespace vision {
class ScreenRecordPermissionManager;
}
}

/// The application object: owns what lives as long as the program, brings the user-facing
/// program up, reacts to the user coming back and to changes of the desktop, and takes it down
/// in a fixed order. GUI thread.
class VyrApp : public QApplication {
    Q_OBJECT

public:
    /// `hotkeys`, the desktop's keys, and `capturer`, the game window's capture, outlive the
    /// application object: whatever follows or reads them goes with it first.
    VyrApp(int& argc, char** argv, lumiaro::HotkeyManager& hotkeys, wgc::WindowCapturer& capturer);
    ~VyrApp() override;

    /// The start-up body over the navigator `windows`, which outlives the application object and
    /// is shut down with it, the updater of `updates` and the launch reports `launches`, which
    /// outlive it too; true when it ran (always).
    bool startup(lumiaro::MainWindowManager& windows, lumiaro::ProgramUpdates& updates,
                 AppLaunchReporter& launches);

    void reportAppExit(const QString& exitType);

    /// Starts a new copy of the program and ends this one. The new copy waits for this one's
    /// end, so that the two never write the program's files at once.
    static void restartApp();

    /// Every outside trigger that brings the program to the front goes through here.
    void activateMainWindow(int trigger);

    void onResolutionChanged();

    bool notify(QObject* receiver, QEvent* event) override;

    lumiaro::MonitorPowerEventFilter* powerEventFilter() const { return m_powerFilter; }
    /// How closing the host window and the system's stop requests end the program.
    lumiaro::ProgramEnd* programEnd() const { return m_programEnd; }

signals:
    void StyleChanged();

private:
    void logStartupScreen() const;
    void warmStartPictures();
    void applyDefaultFont();
    void startDisplayWatchers();
    void onApplicationStateChanged(Qt::ApplicationState state);
    /// Without usable service settings the program says what is missing, without blocking.
    void showServiceProblem();
    void forwardSystemResume();

    lumiaro::HotkeyManager& m_hotkeys;
    wgc::WindowCapturer& m_capturer;
    QPointer<lumiaro::MainWindowManager> m_windows;
    QPointer<AppLaunchReporter> m_launches;
    std::unique_ptr<lumiaro::PbzGameDataReceiver> m_pbzReceiver;
    QObject* m_pbzSession = nullptr;
    std::unique_ptr<lumiaro::GamePlayScreens> m_playScreens;
    QPointer<lumiaro::game::HostGameWatch> m_gameWatch;
    MainConnection* m_mainConnection = nullptr;
    lumiaro::ProgramEnd* m_programEnd = nullptr;
    lumiaro::ScreenChangeDetector* m_screenChangeDetector = nullptr;
    lumiaro::MonitorPowerEventFilter* m_powerFilter = nullptr;
    QPointer<lumiaro::ResolutionChangeDialog> m_resolutionDialog;
    /// A resolution change during play, remembered for the play end.
    lumiaro::PlayEndDeferral* m_resolutionPending = nullptr;
    QPointer<QWidget> m_serviceNotice;
    // The feature services that app/ hands down. They go with the application object's members,
    // while the application still lives: their sockets, captures and engines are Qt objects.
    std::unique_ptr<SettingsSyncService> m_settingsSync;
    std::unique_ptr<lumiaro::LoginCoordinator> m_login;
    std::unique_ptr<CommerceService> m_commerce;
    std::unique_ptr<commerce::PlayEnergyQualify> m_energyCheck;
    std::unique_ptr<RedDotService> m_redDots;
    std::unique_ptr<MailboxService> m_mailbox;
    std::unique_ptr<lumiaro::VoiceChanger> m_voiceChanger;
    std::unique_ptr<lumiaro::botskin::DailySkinManager> m_skins;
    std::unique_ptr<lumiaro::vision::ScreenRecordPermissionManager> m_screenRecord;
    std::unique_ptr<lumiaro::settings::SettingsHost> m_settingsHost;
    std::unique_ptr<lumiaro::tray::TrayController> m_tray;
    // What the application's children read as they go: children of the application object that
    // its destructor makes the last, so that they go after every other child.
    lumiaro::CallModeVolumeService* m_callVolume = nullptr;
    lumiaro::GlobalVolumeService* m_globalVolume = nullptr;
    lumiaro::buddy::BuddyPlayStatus* m_play = nullptr;
    AgentInfoManager* m_agents = nullptr;
    DesktopNotifier* m_notifier = nullptr;
    platform::SystemNotifications* m_bubbles = nullptr;
    lumiaro::AudioBridgeManager* m_bridges = nullptr;
    /// The capturers' devices, which every capturer must outlive: the very last to go.
    WatchedAudioDevices* m_devices = nullptr;
};
