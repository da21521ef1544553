#pragma once

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

class AgentInfoManager;
class CommerceService;
class DesktopNotifier;
class MailboxService;
class MainConnection;
class RedDotService;
class SettingsSyncService;

namespace lumiaro {
class LoginCoordinator;
class MainWindowManager;
namespace buddy {
class BuddyPlayStatus;
}
namespace tray {
class TrayController;
}
}

namespace test {

/// The test program's navigator for the current run of the program, as the program makes its
/// own: made on first use, handed the play record, and replaced by a new one at
/// `forgetTheLastRun`.
lumiaro::MainWindowManager& programWindows();
/// The test program's play session's record, which each run's navigator, the pushes and the
/// commerce service share; it lives as long as the process.
lumiaro::buddy::BuddyPlayStatus& programPlay();
/// The test program's main connection over the current run's navigator, wired as the program
/// wires its own; made on first use, it goes with the application object or with its run.
MainConnection& programConnection();
/// The test program's red dots and mailbox, as the program's application object holds its own;
/// made on first use, they go with the application object.
RedDotService& programRedDots();
/// The test program's desktop bubbles and cards, which its pushes, float window and console show;
/// made on first use, they go with the application object.
DesktopNotifier& programNotifier();
/// The test program's tray, which its pushes blink and its float window names the character in;
/// made on first use, it goes with the application object.
lumiaro::tray::TrayController& programTray();
MailboxService& programMailbox();
/// What the test program knows of the characters, which its login flow and navigator share, as
/// the program's application object holds its own; made on first use, it goes with the
/// application object.
AgentInfoManager& programAgents();
/// The test program's commerce service, which its pushes, its navigator and its pages share.
CommerceService& programCommerce();
/// The test program's uploads of the user's settings; made on first use, they go with the
/// application object.
SettingsSyncService& programSettingsSync();
/// The test program's login flow over those settings; made on first use, it goes with the
/// application object.
lumiaro::LoginCoordinator& programLogin();

/// Sets this process up as the program sets itself up before its first window: plug-ins from
/// the build's program folder, services.json, fonts, the session kept where the program keeps it,
/// the chat rooms with the program's red dots, and `deviceId` for the device. Call once a test,
/// after the local server wrote services.json.
void startProgramSession(const QString& deviceId);

/// Forgets what an earlier run of the program in this process left: its navigator shut down and
/// its main connection closed (the next run makes new ones), no earlier user, tokens or settings
/// (the first-run pages seen, the character chosen, the host window's size), no list of characters
/// cached for a user, no analytics journal, and the first room of the next run times the start
/// again. For programs whose cases each run the program from its start.
void forgetTheLastRun();

/// The named child of `parent`; a test failure when there is none.
template <typename T>
T* child(const QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
}

}
