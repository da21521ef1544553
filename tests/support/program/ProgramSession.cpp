/*
 * Gives tests the objects that the program's application object would hold, each made on first use
 * and shared by later callers. Most are children of the application object and are remembered
 * through a `QPointer`, which turns null when they are destroyed, so the next call makes a new
 * one; an application object must therefore exist first. The navigator and the main connection
 * belong to a single run instead. `startProgramSession` wires everything to the current navigator,
 * and `forgetTheLastRun` ends that run and clears what it stored, so that the next start begins
 * anew.
 */
#include "support/program/ProgramSession.h"
#include "support/BuildFolders.h"

#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "app/session/LoginLink.h"
#include "app/session/MainConnectionLink.h"
#include "app/session/SessionLink.h"
#include "chat/mainpage/ChatMainPage.h"
#include "commerce/CommerceService.h"
#include "core/config/QvstConfig.h"
#include "core/config/QvstStore.h"
#include "core/config/UserConfig.h"
#include "float/notify/DesktopNotifier.h"
#include "float/tray/TrayController.h"
#include "game/BuddyPlayStatus.h"
#include "login/LoginCoordinator.h"
#include "mailbox/MailboxService.h"
#include "mailbox/RedDotService.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserAuth.h"
#include "net/UserSession.h"
#include "platform/Folders.h"
#include "platform/desktop/SystemNotifications.h"
#include "sdk/pharox/PharoxClient.h"
#include "sdk/services/ServiceSettings.h"
#include "settings/sync/SettingsSyncService.h"
#include "ui/style/FontManager.h"

#include <QCoreApplication>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <vector>

namespace test {
namespace {

/// The navigator of the current run; none between runs.
std::unique_ptr<lumiaro::MainWindowManager>& currentWindows()
{
    static std::unique_ptr<lumiaro::MainWindowManager> windows;
    return windows;
}

/// The navigators of the runs before, shut down; kept until the process ends, for what of the
/// program's session may still point at one until the next run hands it the new one.
std::vector<std::unique_ptr<lumiaro::MainWindowManager>>& earlierWindows()
{
    static std::vector<std::unique_ptr<lumiaro::MainWindowManager>> windows;
    return windows;
}

// Does not own the connection, whose parent is the application object. It is null before the first
// use, after `forgetTheLastRun` deletes the connection, and after the application object has gone.
QPointer<MainConnection>& currentConnection()
{
    static QPointer<MainConnection> connection;
    return connection;
}

}

lumiaro::MainWindowManager& programWindows()
{
    std::unique_ptr<lumiaro::MainWindowManager>& windows = currentWindows();
    if (!windows) {
        // A new navigator knows only the play record; red dots, characters and commerce are handed
        // to it in `startProgramSession`.
        windows = std::make_unique<lumiaro::MainWindowManager>();
        windows->setPlayStatus(programPlay());
    }
    return *windows;
}

lumiaro::buddy::BuddyPlayStatus& programPlay()
{
    // Never deleted, so the navigators and services that hold a reference to it can still use it
    // while the process winds down.
    static auto* play = new lumiaro::buddy::BuddyPlayStatus;
    return *play;
}

MainConnection& programConnection()
{
    // One for each run, as for the program: it goes with the application object. Its pushes read
    // the play session's record of the navigator's rooms.
    QPointer<MainConnection>& connection = currentConnection();
    // The arguments make whatever does not exist yet, the navigator included. The connection is
    // tied to that navigator, which is why the two are replaced together.
    if (!connection)
        connection = lumiaro::startMainConnection(
            QCoreApplication::instance(), programWindows(), programRedDots(), programCommerce(),
            programPlay(), programSettingsSync(), programNotifier(), programTray());
    return *connection;
}

RedDotService& programRedDots()
{
    static QPointer<RedDotService> dots;
    if (!dots)
        dots = new RedDotService(QCoreApplication::instance());
    return *dots;
}

DesktopNotifier& programNotifier()
{
    static QPointer<DesktopNotifier> notifier;
    if (!notifier) {
        // The bubbles must exist before the notifier, whose constructor takes them, so they first
        // get the application object as their parent.
        auto* bubbles = new platform::SystemNotifications(QCoreApplication::instance());
        notifier = new DesktopNotifier(*bubbles, QCoreApplication::instance());
        // The bubbles go with the notifier, after it.
        bubbles->setParent(notifier);
    }
    return *notifier;
}

lumiaro::tray::TrayController& programTray()
{
    static QPointer<lumiaro::tray::TrayController> tray;
    if (!tray)
        tray = new lumiaro::tray::TrayController(QCoreApplication::instance());
    return *tray;
}

AgentInfoManager& programAgents()
{
    static QPointer<AgentInfoManager> agents;
    if (!agents)
        agents = new AgentInfoManager(QCoreApplication::instance());
    return *agents;
}

MailboxService& programMailbox()
{
    static QPointer<MailboxService> mailbox;
    if (!mailbox)
        mailbox = new MailboxService(QCoreApplication::instance());
    return *mailbox;
}

CommerceService& programCommerce()
{
    // One for the test program, as the program's application object holds its own; its heartbeat
    // names the play session of the navigator's rooms.
    static QPointer<CommerceService> commerce;
    if (!commerce)
        commerce = new CommerceService(programPlay(), QCoreApplication::instance());
    return *commerce;
}

SettingsSyncService& programSettingsSync()
{
    static QPointer<SettingsSyncService> sync;
    if (!sync)
        sync = new SettingsSyncService(QCoreApplication::instance());
    return *sync;
}

lumiaro::LoginCoordinator& programLogin()
{
    static QPointer<lumiaro::LoginCoordinator> login;
    // Makes the settings sync and the characters first if need be, so the login flow works with
    // the same two objects that other callers get.
    if (!login)
        login = new lumiaro::LoginCoordinator(programSettingsSync(), programAgents(),
                                              QCoreApplication::instance());
    return *login;
}

void startProgramSession(const QString& deviceId)
{
    QCoreApplication::addLibraryPath(
        QString::fromStdString((test::buildFolder() / "bin").string()));
    // Reads the services.json that the local server has just written; done before the connection
    // and the login flow are made.
    lumiaro::ServiceSettings::reload();
    FontManager::loadFonts();
    lumiaro::installConfigSessionStore();
    // Called for its effect: it makes the run's connection, and with it the navigator that the
    // next line fetches.
    programConnection();
    lumiaro::MainWindowManager& windows = programWindows();
    // Repeated for each run, since the login flow outlives a run while the navigator is a new one.
    lumiaro::linkLoginFlow(programLogin(), windows, programRedDots());
    windows.setRedDots(programRedDots());
    windows.setAgents(programAgents());
    windows.setCommerce(programCommerce());
    // The session and the stored tokens come last, when the session store is installed and the
    // navigator has its services.
    UserSession::instance().init();
    UserSession::instance().onDeviceId(deviceId);
    UserAuth::instance().loadTokens();
}

void forgetTheLastRun()
{
    using namespace lumiaro;
    // Skipped when no navigator was made since the last call, as before the first run; the
    // clearing below still happens.
    if (std::unique_ptr<MainWindowManager>& windows = currentWindows()) {
        // The navigator shuts down while its connection still exists, and the connection is
        // deleted while the navigator does, since it was given a reference to it. Deleting a null
        // pointer does nothing if no connection was made.
        windows->shutdown();
        delete currentConnection().data();
        // The move leaves the current pointer null, which makes the next `programWindows` build a
        // new navigator.
        earlierWindows().push_back(std::move(windows));
    }
    programAgents().clearCache();
    // The characters and the user database are closed before the folder that holds the databases
    // is removed.
    programAgents().close();
    UserDatabaseManager::instance().close();
    std::filesystem::remove_all(userDbRoot().toStdString());
    ChatMainPage::resetStartTimingForTests();
    PharoxClient::ResetSDK();
    std::filesystem::remove_all(platform::localAppDataFolder() / "lumiaro" / "pharox");
    UserSession::instance().logout();
    UserAuth::instance().clearAuthTokens();
    UserConfig::setUserId({});
    // Empties both stores, the user's and the global one, key by key.
    for (QvstStore* store :
         {&QvstConfig::instance().userStore(), &QvstConfig::instance().globalStore()}) {
        for (const QString& key : store->allKeys())
            store->remove(key);
    }
}

}
