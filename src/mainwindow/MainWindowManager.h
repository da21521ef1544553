#pragma once

#include "core/HandedOrOwn.h"
#include "login/LoginNavigator.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RoomPage.h"

#include <QObject>
#include <QPointer>

#include <string>

class AgentInfoManager;
class CommerceService;
class MainConnection;
class NyoWebSocketClient;
class RedDotService;

namespace nexo::qz::common {
class ChatRoomInfo;
}

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}
namespace botskin {
class DailySkinManager;
}
namespace game {
class GameListManager;
}
namespace settings {
class SettingsHost;
}

class CallModeVolumeService;
class GlobalVolumeService;
class ChatRoomViewModel;
class CurrentChatRoom;
class SettingsDialog;

/// Owns the one host window and the room of the character on show, and is the way in for
/// everything that opens a page in the window. GUI thread.
class MainWindowManager : public QObject, public LoginNavigator {
    Q_OBJECT
public:
    using ChatRoomInfo = nexo::qz::common::ChatRoomInfo;

    /// A navigator with no host window yet and the program's own room pages. It must outlive the
    /// windows it opens: `shutdown` before it goes.
    MainWindowManager();
    ~MainWindowManager() override;

    /// How rooms are built, in place of the chat page; before the first room opens.
    void setRoomPageKit(RoomPageKit kit);

    /// The host window, created on first use; null if it could not be made.
    MainWindow* ensureHostWindow();
    /// Un-minimises, shows, raises and activates the host window, if there is one.
    void raiseHostWindow() override;
    MainWindow* hostWindow() const { return m_hostWindow.data(); }

    /// The main connection that the rooms listen to; app/ sets it at start-up, before the first
    /// room opens. It outlives the navigator's rooms.
    void setMainConnection(MainConnection* connection);
    /// The play session's record that the rooms and their pages read; app/ hands it down at
    /// start-up, before the first room opens. It outlives the navigator's rooms.
    void setPlayStatus(buddy::BuddyPlayStatus& play);
    /// The known games that each room gives its pages; app/ hands them down at start-up, before
    /// the first room opens. They outlive the navigator's rooms. Without them a room reads a list
    /// of its own.
    void setGames(game::GameListManager& games) { m_games = &games; }
    /// The skins of the user's characters that each room gives its pages and a switch of
    /// character sets to; app/ hands them down at start-up, before the first room opens. They
    /// outlive the navigator's rooms. Without them the navigator keeps skins of its own.
    void setSkins(botskin::DailySkinManager& skins) { m_skins.hand(&skins); }
    botskin::DailySkinManager& skins() const;
    /// What the server has said of each character, which each room gives its pages; app/ hands
    /// it down at start-up, before the first room opens. It outlives the navigator's rooms.
    void setAgents(AgentInfoManager& agents);
    /// What was handed down, or what the navigator knows on its own until then.
    AgentInfoManager& agents() const;
    /// The call's voice switch and volume that each room and its call read; app/ hands it down at
    /// start-up, before the first room opens. It outlives the navigator's rooms.
    void setCallVolume(CallModeVolumeService& volume);
    /// What was handed down, or the navigator's own until then.
    CallModeVolumeService& callVolume() const;
    /// The speaker switch and the voice's volume outside calls that each room, its voice and its
    /// input read; app/ hands it down at start-up, before the first room opens. It outlives the
    /// navigator's rooms.
    void setGlobalVolume(GlobalVolumeService& volume);
    /// What was handed down, or the navigator's own until then.
    GlobalVolumeService& globalVolume() const;
    /// The unread markers that each room and its page show; app/ hands them down at start-up,
    /// before the first room opens. They outlive the navigator's rooms.
    void setRedDots(RedDotService& dots);
    /// The commerce service that each room gives its pages and calls; app/ hands it down at
    /// start-up, before the first room opens. It outlives the navigator's rooms.
    void setCommerce(CommerceService& commerce);
    /// The service handed down, or an idle one of the navigator's own until then.
    CommerceService& commerce() const;
    /// The record handed down, or an idle one of the navigator's own until then.
    buddy::BuddyPlayStatus& playStatus() const;
    /// The main websocket client of that connection, created on first use; null without one.
    NyoWebSocketClient* mainWs();
    /// Tears the host window down, ends the room, and then has the main socket closed through
    /// `mainWsClosing` (logout, shutdown).
    void closeMainWs() override;
    /// Before the application object goes: nothing of the window may outlive it.
    void shutdown();

    /// The analytics session of a page; empty without a host window.
    std::string pageSessionId(int pageId) const;
    /// A toast of 3000 ms on the current page, or on the window's content without one.
    void showToast(const QString& text);

    /// The room of the character on show; null before the first and after `closeMainWs`.
    QWidget* chatPage() const { return m_chatPage.data(); }
    /// The same, as a room; null whenever `chatPage` is.
    RoomPage* roomPage() const { return m_chatPage ? m_room : nullptr; }
    /// Makes the mounted room current; false without one.
    bool activateChatPage();
    /// Shows the room, keeping it when it is already the room of that character.
    void openChatRoomWindow(const ChatRoomInfo& room) override;
    /// The chat room of the character on show, which its page borrows; a new one with every room
    /// page, null before the first and after `closeMainWs`.
    ChatRoomViewModel* chatRoom() const;
    /// The character selection, with a way back to the page on show.
    void openBotSelection();
    /// The lobby, the room scene, with a way back to the page on show: the one made before when
    /// it is still mounted, else a new one. Without a way to build it the user is told so on the
    /// page on show, so that its buttons are never dead.
    void openRoomScene();
    /// How the room scene page is built, with `host` as its parent; app/ sets it at start-up.
    void setRoomSceneFactory(std::function<QWidget*(QWidget* host)> create);
    /// The room scene page while it is mounted, else null.
    QWidget* roomScene() const { return m_roomScene.data(); }
    /// The settings over the page on show, on `tab`; an open settings dialog comes to the front
    /// and switches to `tab` when it is above 0. Null without a host window.
    SettingsDialog* openSettings(int tab);
    /// What the settings dialog's pages reach above them; app/ hands it down at start-up, with
    /// its hooks filled. It outlives the navigator's dialogs.
    void setSettingsHost(settings::SettingsHost& host);
    /// What was handed down, or the navigator's own, without hooks, until then.
    settings::SettingsHost& settingsHost() const;
    SettingsDialog* settingsDialog() const;
    /// Whether the character may change now; `reason`, when given, says why not.
    bool canSwitchAgent(QString* reason) const;
    /// Switches to a character that has a room in the user's database.
    bool SwitchToAgent(const QString& agentId, QString* reason);
    void ApplyAgentSwitch(const QString& agentId, const ChatRoomInfo& room);

    /// A new page of type `Page` in the host window; every page before it is deleted.
    template <typename Page, typename... Arguments>
    Page* showPage(Arguments&&... arguments)
    {
        MainWindow* host = ensureHostWindow();
        return host ? host->mountPage<Page>(MainWindow::Mount::WithoutBack,
                                            std::forward<Arguments>(arguments)...)
                    : nullptr;
    }
    /// The same; the page comes out of `build`, with the host window as its parent.
    QWidget* showBuiltPage(const std::function<QWidget*(QWidget* host)>& build) override;
    /// A new page of type `Page`, keeping the current page to go back to.
    template <typename Page, typename... Arguments>
    Page* showPageWithBack(Arguments&&... arguments)
    {
        MainWindow* host = ensureHostWindow();
        return host ? host->mountPage<Page>(MainWindow::Mount::WithBack,
                                            std::forward<Arguments>(arguments)...)
                    : nullptr;
    }

signals:
    /// A new host window was made, before anything is mounted in it: the anchor of the in-app
    /// notification cards.
    void hostWindowCreated(QWidget* host);
    /// A new room is about to be mounted: the desktop-wide hotkeys start.
    void hotkeysStartRequested();
    /// `closeMainWs` is about to tear the host window down: the desktop-wide hotkeys stop first.
    void hotkeysStopRequested();
    /// A room was opened with the float switch on, at the moment the float window is to show:
    /// after the host window came to the front and before any `mainWindowCreated`. Not emitted
    /// when another character's room replaces the one of a host window already up; there the
    /// float window's own answer to `mainWindowCreated` shows the ball.
    void floatWindowShowRequested();
    /// A room was mounted.
    void mainWindowCreated(QWidget* chatPage);
    /// The room of a page shown in the host window became ready, after the page took it.
    void chatRoomReady();
    void mainWindowDestroyed();
    /// `closeMainWs` has torn the host window down: the main socket closes now.
    void mainWsClosing();
    /// The host window came back after being hidden or minimised; not on its first show.
    void hostWindowRestored();
    /// The user closed the host window; a teardown by `closeMainWs` is not such a close.
    void hostWindowClosed();
    /// The switch of the room scene's debug tools changed.
    void debugToolsToggleChanged(bool enabled);
    /// The user changed the screen-sharing permission in the settings.
    void screenPermissionChanged(bool granted);

private:
    /// The program's own room pages: the chat page over the current room.
    RoomPageKit ownRoomPageKit();
    void mountChatPage(const ChatRoomInfo& room);
    void showFloatWindowIfSwitchedOn();
    /// Shows a dialog over the page on show, tracked as the overlay in view.
    void showOverlay(QWidget* overlay);
    void endRoomVoice();

    RoomPageKit m_roomKit;
    CurrentChatRoom* m_rooms = nullptr;
    QPointer<MainConnection> m_connection;
    /// An idle record of the navigator's own until app/ hands one down, as for a navigator driven
    /// alone. The handed one is the application's child, which goes before the navigator does.
    HandedOrOwn<buddy::BuddyPlayStatus, Handed::MayGoFirst> m_play;
    game::GameListManager* m_games = nullptr;
    HandedOrOwn<botskin::DailySkinManager> m_skins;
    // The application's children too.
    HandedOrOwn<AgentInfoManager, Handed::MayGoFirst> m_agents;
    HandedOrOwn<CallModeVolumeService, Handed::MayGoFirst> m_callVolume;
    HandedOrOwn<GlobalVolumeService, Handed::MayGoFirst> m_globalVolume;
    QPointer<RedDotService> m_redDots;
    HandedOrOwn<CommerceService, Handed::MayGoFirst> m_commerce;
    HandedOrOwn<settings::SettingsHost, Handed::MayGoFirst> m_settingsHost;
    QPointer<QWidget> m_chatPage;
    /// The room interface of `m_chatPage`; valid only while that pointer is.
    RoomPage* m_room = nullptr;
    QPointer<MainWindow> m_hostWindow;
    std::function<QWidget*(QWidget* host)> m_roomSceneFactory;
    QPointer<QWidget> m_roomScene;
    QPointer<SettingsDialog> m_settingsDialog;
    bool m_shutDown = false;
    bool m_tearingDown = false;
    /// Counts the character picks and switches; a pick's room switches only while it is the last.
    quint64 m_agentPick = 0;
};

}
