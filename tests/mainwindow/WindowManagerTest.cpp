#include "account/ChatRoomInfoDatabase.h"
#include "account/UserDatabaseManager.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "float/AnalyticsJournal.h"
#include "game/BuddyPlayStatus.h"
#include "mainwindow/MainWindowManager.h"
#include "mainwindow/RoomPage.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "onboarding/BotSelectionWindow.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"
#include "proto/e_common.pb.h"
#include "settings/dialog/SettingsDialog.h"
#include "support/BetweenTests.h"
#include "support/server/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/toast/ToastWidget.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using lumiaro::MainWindowManager;

namespace {

/// What happened to the rooms, in order: "stop A1" for an ended call, "gone A1" for a page
/// deleted.
QStringList roomEvents;
/// Run as a room page is shown, as a real page starts its room then; empty when unset.
std::function<void()> whenRoomShown;

/// A room whose call the test turns on; it records when its call is ended and when it goes.
class TestRoom : public lumiaro::BaseWidget, public lumiaro::RoomPage {
public:
    TestRoom(const nexo::qz::common::ChatRoomInfo& room, QWidget* parent)
        : BaseWidget(parent)
        , m_agentId(QString::fromStdString(room.agent_id()))
    {
    }
    ~TestRoom() override { roomEvents.append("gone " + m_agentId); }

    PageId pageId() const override { return PageId::BotChatPage; }
    QWidget* pageWidget() override { return this; }
    QString roomAgentId() const override { return m_agentId; }
    void stopVoiceCall() override
    {
        roomEvents.append("stop " + m_agentId);
        calling = false;
    }
    bool isCallActive() const override { return calling; }

    bool calling = false;

protected:
    // Calls the hook while the page is being shown, which in a visible host is still inside the
    // navigator's mounting. This lets a case act at a moment it could not reach from outside.
    void showEvent(QShowEvent* event) override
    {
        BaseWidget::showEvent(event);
        // Calling an empty std::function throws, so an unset hook is skipped.
        if (whenRoomShown)
            whenRoomShown();
    }

private:
    QString m_agentId;
};

// Room data with an agent id and a room id made from it: A1 gives room-A1. The name stays empty,
// which is why the log line expected further down ends in "name=".
nexo::qz::common::ChatRoomInfo roomOf(const char* agentId)
{
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(agentId);
    room.set_chat_room_id(std::string("room-") + agentId);
    return room;
}

class WindowManager : public testing::Test {
protected:
    WindowManager()
    {
        // The list and the hook are globals and outlast a case, so each case starts by resetting
        // them.
        roomEvents.clear();
        whenRoomShown = {};
        manager.setPlayStatus(play);
        manager.setRoomPageKit(
            {.create = [](const nexo::qz::common::ChatRoomInfo& room,
                          QWidget* host) -> lumiaro::RoomPage* { return new TestRoom(room, host); },
             .clearVoiceWaves = [] { roomEvents.append("waves"); }});
        // This goes into the same list as the rooms' own events, so that a case can check that the
        // hotkeys stop before a room ends.
        QObject::connect(&manager, &MainWindowManager::hotkeysStopRequested, &context,
                         [] { roomEvents.append("hotkeys stop"); });
    }
    ~WindowManager() override
    {
        // The hook may refer to local variables of the case, and these are gone by now. It is
        // dropped first, so that no page shown during the shutdown can call it.
        whenRoomShown = {};
        manager.shutdown();
    }

    TestRoom* room() const { return dynamic_cast<TestRoom*>(manager.roomPage()); }

    /// Outlives the pages that the navigator opens in a case.
    lumiaro::botskin::DailySkinManager skins;
    /// The play session's record that the navigator's rooms read in this case.
    lumiaro::buddy::BuddyPlayStatus play;
    /// The case's own, with stand-in room pages.
    MainWindowManager manager;
    QObject context;
};

/// The lines logged from `from` on that hold `start`, from it on.
QStringList linesFrom(const std::string& log, std::size_t from, const char* start)
{
    QStringList lines;
    // The offset counts bytes of the UTF-8 log, so the text is cut before it is turned into a
    // QString. A line "[tag] openSettings tabIndex=2" searched for "openSettings" gives
    // "openSettings tabIndex=2".
    for (const QString& line : QString::fromStdString(log.substr(from)).split('\n')) {
        if (const qsizetype at = line.indexOf(QString::fromUtf8(start)); at >= 0)
            lines.append(line.mid(at).trimmed());
    }
    return lines;
}

}

TEST_F(WindowManager, WithoutAHostThereIsNoSessionButTheTeardownStillTells)
{
    EXPECT_EQ(manager.hostWindow(), nullptr);
    EXPECT_TRUE(manager.pageSessionId(int(PageId::BotChatPage)).empty());
    QSignalSpy destroyed(&manager, &MainWindowManager::mainWindowDestroyed);
    QSignalSpy closing(&manager, &MainWindowManager::mainWsClosing);
    manager.closeMainWs();
    // Both signals go out once even though there was no window to destroy, so listeners can rely
    // on them at every teardown.
    EXPECT_EQ(destroyed.size(), 1);
    EXPECT_EQ(closing.size(), 1) << "the main socket closes all the same";
    EXPECT_TRUE(roomEvents.isEmpty()) << "no hotkeys to stop without a host window";
}

TEST_F(WindowManager, EveryNewHostWindowIsAnnouncedBeforeAPageIsMountedInIt)
{
    QStringList told;
    QObject::connect(&manager, &MainWindowManager::hostWindowCreated, &context, [&](QWidget* host) {
        const auto* window = qobject_cast<lumiaro::MainWindow*>(host);
        // A count of 0 shows that the window is announced while it is still empty; -1 would mean
        // that the widget is not a MainWindow.
        told.append(
            QStringLiteral("host pages=%1").arg(window ? window->mountedPages().size() : -1));
    });
    QObject::connect(&manager, &MainWindowManager::mainWindowCreated, &context,
                     [&] { told.append("room"); });
    manager.openChatRoomWindow(roomOf("A1"));
    manager.openChatRoomWindow(roomOf("A2"));
    EXPECT_EQ(told, QStringList({"host pages=0", "room", "room"}));
    manager.closeMainWs();
    told.clear();
    ASSERT_TRUE(manager.ensureHostWindow());
    // The second call finds the window already there, so nothing more is announced.
    manager.ensureHostWindow();
    EXPECT_EQ(told, QStringList({"host pages=0"})) << "once for each window made";
}

TEST_F(WindowManager, TheRoomOfTheCharacterOnShowIsKeptAndAnotherReplacesIt)
{
    QSignalSpy created(&manager, &MainWindowManager::mainWindowCreated);
    manager.openChatRoomWindow(roomOf("A1"));
    ASSERT_EQ(created.size(), 1);
    // A QPointer, because the page is deleted further down and its end is checked through this
    // variable.
    QPointer<QWidget> first = manager.chatPage();
    ASSERT_TRUE(room());
    EXPECT_EQ(first, room());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    EXPECT_EQ(manager.pageSessionId(int(PageId::BotChatPage)).size(), 32u) << "tracked in view";

    manager.openChatRoomWindow(roomOf("A1"));
    EXPECT_EQ(created.size(), 1) << "the same character keeps its room";
    EXPECT_EQ(manager.chatPage(), first);

    EXPECT_TRUE(roomEvents.isEmpty()) << "keeping the room ends nothing";

    manager.openChatRoomWindow(roomOf("A2"));
    EXPECT_EQ(created.size(), 2);
    EXPECT_NE(manager.chatPage(), first);
    // On a switch the old page is deleted from the event loop, so its end has to be waited for
    // before the list is compared.
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }, std::chrono::seconds(5)));
    EXPECT_EQ(roomEvents, QStringList({"waves", "stop A1", "gone A1"}))
        << "the old room's call ends before its page goes";

    roomEvents.clear();
    // At the end of a session the page is deleted within the call, so the list below is compared
    // without a wait.
    manager.closeMainWs();
    EXPECT_EQ(manager.chatPage(), nullptr);
    EXPECT_EQ(manager.roomPage(), nullptr);
    EXPECT_EQ(manager.hostWindow(), nullptr);
    EXPECT_EQ(roomEvents, QStringList({"hotkeys stop", "waves", "stop A2", "gone A2"}))
        << "the hotkeys stop before anything of the room ends";
}

/// The navigator's lines about opening rooms, from `from` on, without their time and tag.
QStringList openingLines(const std::string& log, std::size_t from)
{
    QStringList lines;
    for (const QString& line : QString::fromStdString(log.substr(from)).split('\n')) {
        // Both kinds of line are gathered in one pass, so they stay in the order in which they
        // were logged.
        for (const char* start : {"openChatRoomWindow: ", "chatPage switched"}) {
            if (const qsizetype at = line.indexOf(QLatin1String(start)); at >= 0)
                lines.append(line.mid(at).trimmed());
        }
    }
    return lines;
}

TEST_F(WindowManager, EachWayOfOpeningARoomTellsAndLogsInItsOwnOrder)
{
    test::startLogging();
    UserConfig::setUserId(QStringLiteral("navigator-user"));
    ASSERT_TRUE(UserConfig::setFloatWindowVisible(true));
    // Each signal, with how many of the navigator's lines of this opening came before it.
    QStringList told;
    std::size_t from = 0;
    const auto note = [&](const char* what) {
        // The slot keeps its own copy of the name, since the parameter is gone when the signal
        // comes. It refers to the offset instead of copying it, so a later change of the offset
        // counts for slots already connected.
        return [&, what] {
            const auto lines = openingLines(test::logText(), from);
            const lumiaro::MainWindow* host = manager.hostWindow();
            told.append(QStringLiteral("%1 after %2 host=%3")
                            .arg(what)
                            .arg(lines.size())
                            .arg(host && host->isVisible() ? "up" : "down"));
        };
    };
    // Declared after the variables the slots refer to, so it is destroyed before them and takes
    // the connections along. The fixture's shutdown then reaches none of these slots.
    QObject context;
    QObject::connect(&manager, &MainWindowManager::hotkeysStartRequested, &context,
                     note("hotkeys"));
    QObject::connect(&manager, &MainWindowManager::floatWindowShowRequested, &context,
                     note("float"));
    QObject::connect(&manager, &MainWindowManager::mainWindowCreated, &context, note("created"));
    const auto page = [&] {
        // The page's address is formatted with %p to match the log line, which ties the line to
        // this very page.
        return QStringLiteral("chatPage switched, new chatPage=%1")
            .arg(QString::asprintf("%p", static_cast<void*>(manager.chatPage())));
    };

    // No host window: made, mounted, raised, the float window, and the room told last.
    manager.openChatRoomWindow(roomOf("A1"));
    // Two lines, the page switch and the raising of the host, are logged before the float window
    // is asked for. The third, with the room's ids, is logged before the room is told.
    EXPECT_EQ(told, QStringList({"hotkeys after 0 host=down", "float after 2 host=up",
                                 "created after 3 host=up"}));
    EXPECT_EQ(openingLines(test::logText(), 0),
              QStringList({page(),
                           "openChatRoomWindow: switched to ChatMainPage in host (agentId=A1) → "
                           "showHostWindow",
                           "openChatRoomWindow: chatRoomId=room-A1, agentId=A1, name="}));

    // The character on show: its room comes back and the float window shows; nothing is told.
    told.clear();
    from = test::logText().size();
    manager.openChatRoomWindow(roomOf("A1"));
    EXPECT_EQ(told, QStringList({"float after 1 host=up"}));
    EXPECT_EQ(openingLines(test::logText(), from),
              QStringList({"openChatRoomWindow: reuse existing ChatMainPage (agentId=A1) → "
                           "showHostWindow"}));

    // Another character in the host on show: the room is told before the window is raised, and
    // the float window is left to that news.
    told.clear();
    from = test::logText().size();
    manager.openChatRoomWindow(roomOf("A2"));
    // Just the page switch is logged when the room is told; the line about raising the host
    // follows it.
    EXPECT_EQ(told, QStringList({"hotkeys after 0 host=up", "created after 1 host=up"}));
    EXPECT_EQ(openingLines(test::logText(), from),
              QStringList({page(), "openChatRoomWindow: switched ChatMainPage in existing host "
                                   "(agentId=A2) → showHostWindow"}));

    // With the switch off the float window is not asked for.
    ASSERT_TRUE(UserConfig::setFloatWindowVisible(false));
    told.clear();
    manager.openChatRoomWindow(roomOf("A2"));
    // The character on show is opened again, which tells nothing about the room, and with the
    // switch off nothing about the float window either.
    EXPECT_TRUE(told.isEmpty());
    // The user id is put back to none for the cases that follow.
    UserConfig::setUserId({});
}

TEST_F(WindowManager, EachCharacterOnShowHasARoomOfItsOwnUntilTheSessionEnds)
{
    MainConnection connection;
    // The connection is local to the case while the navigator belongs to the fixture and outlives
    // it, so it is taken away again on the last line.
    manager.setMainConnection(&connection);
    EXPECT_EQ(manager.chatRoom(), nullptr);
    manager.openChatRoomWindow(roomOf("A1"));
    QPointer<lumiaro::ChatRoomViewModel> first = manager.chatRoom();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mainWsClient(), connection.existingClient())
        << "the room listens to the main connection";
    EXPECT_EQ(manager.mainWs(), connection.existingClient()) << "and so does anyone who asks";
    manager.openChatRoomWindow(roomOf("A1"));
    EXPECT_EQ(manager.chatRoom(), first) << "the same character keeps its room";

    QPointer<QWidget> firstPage = manager.chatPage();
    manager.openChatRoomWindow(roomOf("A2"));
    QPointer<lumiaro::ChatRoomViewModel> second = manager.chatRoom();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    // The replaced room is deleted from the event loop. When its end is seen, its page must be
    // gone as well.
    EXPECT_TRUE(test::waitUntil([&] { return first.isNull(); }, std::chrono::seconds(5)));
    EXPECT_TRUE(firstPage.isNull()) << "its page went with it";

    manager.closeMainWs();
    EXPECT_EQ(manager.chatRoom(), nullptr);
    EXPECT_TRUE(second.isNull()) << "ended with the session, at once";
    manager.setMainConnection(nullptr);
}

TEST(Navigator, TheChatPageShowsTheRoomOfTheCharacterOnShow)
{
    // No room page kit is set here, so the navigator makes its own chat page and the cast below
    // can succeed.
    MainWindowManager manager;
    manager.openChatRoomWindow(roomOf("A1"));
    auto* page = qobject_cast<lumiaro::ChatMainPage*>(manager.chatPage());
    ASSERT_TRUE(page);
    // The page has to show the very room object that the navigator hands out, not one of its own.
    EXPECT_EQ(page->viewModel(), manager.chatRoom());
    EXPECT_EQ(manager.roomPage()->roomAgentId(), "A1");
    manager.closeMainWs();
    EXPECT_EQ(manager.chatRoom(), nullptr);
}

TEST(Navigator, TheLobbyButtonSaysTheLobbyIsComingInsteadOfDoingNothing)
{
    MainWindowManager manager;
    manager.openChatRoomWindow(roomOf("A1"));
    auto* page = qobject_cast<lumiaro::ChatMainPage*>(manager.chatPage());
    ASSERT_TRUE(page);
    // The click needs a window that is really on screen, so the host is raised and waited for
    // first.
    manager.raiseHostWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    QTest::mouseClick(page->topBar()->homeButton(), Qt::LeftButton);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "功能准备中，敬请期待");
    EXPECT_TRUE(ToastWidget::current()->isVisible());
    EXPECT_EQ(manager.hostWindow()->currentPage(), page) << "the room stays on show";
    if (const QByteArray folder = qgetenv("LUMIARO_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QTest::qWait(400); // Pictures only: time for the compositor to draw the toast.
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromUtf8(folder)
                                                             + "/lobby_coming.png");
    }
    manager.closeMainWs();
}

TEST(Navigator, AHostShownAgainWhereNoScreenIsAnyMoreComesBackOntoTheScreen)
{
    MainWindowManager manager;
    lumiaro::MainWindow* host = manager.ensureHostWindow();
    manager.raiseHostWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    const QSize size = host->size();
    // The available area leaves out panels and docks, and the centre of the window frame has to
    // come back inside it.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Closed to the tray on a monitor that is unplugged meanwhile, right of this one.
    host->hide();
    host->move(available.right() + 2000, available.top() + 100);
    // Raising has to move the window as well as show it. The move may take effect only after the
    // call, hence the wait, and the size must stay as it was.
    manager.raiseHostWindow();
    EXPECT_TRUE(
        test::waitUntil([&] { return available.contains(host->frameGeometry().center()); }));
    EXPECT_EQ(host->size(), size);

    manager.closeMainWs();
}

TEST_F(WindowManager, SwitchingCharactersNeedsARoomAndAnIdFirst)
{
    QString reason;
    EXPECT_FALSE(manager.SwitchToAgent({}, &reason));
    EXPECT_EQ(reason, "暂无法切换到该角色") << "the id is checked before anything else";
    EXPECT_FALSE(manager.canSwitchAgent(&reason));
    EXPECT_EQ(reason, "聊天页还没准备好，请稍后再试");
    // A caller that wants no text passes null, and the refusal is the same.
    EXPECT_FALSE(manager.SwitchToAgent(QStringLiteral("A1"), nullptr));

    manager.openChatRoomWindow(roomOf("A1"));
    EXPECT_TRUE(manager.canSwitchAgent(&reason));

    // Buddy play and a call each hold the character, and both together say so.
    const struct {
        bool playing, calling;
        const char* reason;
    } cases[] = {
        {true, false, "请先结束陪玩状态"},
        {false, true, "请先结束通话状态"},
        {true, true, "请先结束陪玩与通话"},
    };
    for (const auto& [playing, calling, expected] : cases) {
        play.SetPlaying(playing);
        // The play state and the call are set anew for each row, so a row does not depend on the
        // one before it.
        room()->calling = calling;
        EXPECT_FALSE(manager.canSwitchAgent(&reason));
        EXPECT_EQ(reason, expected);
    }
    play.SetPlaying(false);
    // The last row left the call on, so ending play alone is not enough, and the selection is
    // refused on the next line for the same reason.
    EXPECT_FALSE(manager.SwitchToAgent(QStringLiteral("A2"), nullptr)) << "no reason wanted";
    manager.openBotSelection();
    EXPECT_EQ(manager.hostWindow()->currentPage(), manager.chatPage())
        << "no selection opens during a call";
}

TEST_F(WindowManager, TheSelectionOpensOverTheRoomAndIsReusedWhileItStays)
{
    manager.openChatRoomWindow(roomOf("A1"));
    QWidget* room = manager.chatPage();
    manager.openBotSelection();
    auto* selection = qobject_cast<BotSelectionWindow*>(manager.hostWindow()->currentPage());
    ASSERT_TRUE(selection);
    // The room is the page to go back to, so it is the single history entry.
    EXPECT_EQ(manager.hostWindow()->historySize(), 1);

    // Bringing the room to the front leaves the selection mounted behind it, which is what lets
    // the next opening find it.
    manager.activateChatPage();
    EXPECT_EQ(manager.hostWindow()->currentPage(), room);
    manager.openBotSelection();
    EXPECT_EQ(manager.hostWindow()->currentPage(), selection) << "the one retained is reused";
    // The room and the one selection: the second opening mounted nothing new.
    EXPECT_EQ(manager.hostWindow()->mountedPages().size(), 2);
}

TEST_F(WindowManager, TheSelectionReportsItsExposeUnderTheHostWindowsSession)
{
    // Created before the room and the selection are opened, so that the event sent on opening the
    // selection is among those read back.
    float_tests::AnalyticsJournal journal;
    manager.openChatRoomWindow(roomOf("A1"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(manager.hostWindow()));
    manager.openBotSelection();
    ASSERT_TRUE(qobject_cast<BotSelectionWindow*>(manager.hostWindow()->currentPage()));
    std::vector<std::string> sessions;
    for (const auto& event : journal.events()) {
        if (event.code == "expose#bot_choose_page")
            sessions.push_back(event.param("page_session"));
    }
    // Exactly one expose is expected, so one sent twice would fail here as well as a missing one.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].size(), 32u) << "a session of the host window, not none";
}

TEST_F(WindowManager, TheSettingsOpenOverTheRoomAndAreReusedOnAnotherTab)
{
    manager.openChatRoomWindow(roomOf("A1"));
    lumiaro::SettingsDialog* settings = manager.openSettings(lumiaro::SettingsDialog::General);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->parentWidget(), manager.chatPage());
    // The overlay's session need not exist as soon as the dialog is returned, so the check waits
    // for it.
    EXPECT_TRUE(test::waitUntil([&] {
        return !manager.pageSessionId(int(PageId::SettingPage)).empty();
    })) << "the settings are tracked as the overlay in view";
    // The second call returns the dialog already open and changes its tab, instead of making
    // another.
    EXPECT_EQ(manager.openSettings(lumiaro::SettingsDialog::Shortcuts), settings);
    EXPECT_EQ(settings->currentTab(), lumiaro::SettingsDialog::Shortcuts);

    QSignalSpy permission(&manager, &MainWindowManager::screenPermissionChanged);
    // Sent by hand in the dialog's name, to check that the navigator passes it on under its own
    // signal.
    emit settings->screenPermissionChanged(true);
    EXPECT_EQ(permission.size(), 1);
}

TEST_F(WindowManager, DuringBuddyPlayTheSelectionIsRefusedOnTheHost)
{
    manager.openChatRoomWindow(roomOf("A1"));
    QWidget* room = manager.chatPage();
    play.SetPlaying(true);
    QString reason;
    EXPECT_FALSE(manager.canSwitchAgent(&reason));
    EXPECT_EQ(reason, "请先结束陪玩状态");
    EXPECT_FALSE(manager.canSwitchAgent(nullptr)) << "no text, the same refusal";
    EXPECT_FALSE(manager.SwitchToAgent(QStringLiteral("A2"), &reason));

    manager.openBotSelection();
    play.SetPlaying(false);
    EXPECT_EQ(manager.hostWindow()->currentPage(), room) << "nothing is mounted";
    // The room is still the one mounted page. The refusal is told by a toast with the same text
    // that canSwitchAgent gave.
    EXPECT_EQ(manager.hostWindow()->mountedPages().size(), 1);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "请先结束陪玩状态");
}

TEST_F(WindowManager, AfterShutdownTheWindowDoesNotComeBackAndTheSocketClosesAfterIt)
{
    manager.openChatRoomWindow(roomOf("A1"));
    QPointer<lumiaro::MainWindow> host = manager.hostWindow();
    ASSERT_TRUE(host);
    QSignalSpy destroyed(&manager, &MainWindowManager::mainWindowDestroyed);
    // Set from inside the signal, because after shutdown() has returned the order of the two steps
    // can no longer be seen.
    bool hostGoneAtClose = false;
    // Heard only while this case runs: the fixture closes the socket again after it.
    QObject listening;
    QObject::connect(&manager, &MainWindowManager::mainWsClosing, &listening,
                     [&] { hostGoneAtClose = host.isNull(); });

    manager.shutdown();
    EXPECT_EQ(destroyed.size(), 1);
    EXPECT_TRUE(host.isNull()) << "deleted at once, not later";
    EXPECT_TRUE(hostGoneAtClose) << "the room is gone before its socket closes";
    EXPECT_EQ(manager.ensureHostWindow(), nullptr);
    // A second shutdown is allowed and must not report the window's end again. The fixture relies
    // on this when it calls shutdown once more after the case.
    manager.shutdown();
    EXPECT_EQ(destroyed.size(), 1);
}

TEST_F(WindowManager, AnOpenSettingsDialogChangesTabOnlyWhenOneAboveZeroIsAskedFor)
{
    test::startLogging();
    manager.openChatRoomWindow(roomOf("A1"));
    lumiaro::SettingsDialog* settings = manager.openSettings(lumiaro::SettingsDialog::Shortcuts);
    ASSERT_TRUE(settings);
    // The rows build on each other, as the dialog keeps its tab between them. Asking for General
    // leaves the tab alone: Shortcuts stays in the first row, and BuddyPlay, set by the second,
    // stays in the third.
    const struct {
        int asked, shown;
    } cases[] = {
        {lumiaro::SettingsDialog::General, lumiaro::SettingsDialog::Shortcuts},
        {lumiaro::SettingsDialog::BuddyPlay, lumiaro::SettingsDialog::BuddyPlay},
        {lumiaro::SettingsDialog::General, lumiaro::SettingsDialog::BuddyPlay},
        {lumiaro::SettingsDialog::Shortcuts, lumiaro::SettingsDialog::Shortcuts},
    };
    for (const auto& [asked, shown] : cases) {
        // Hidden before each call, so that being visible afterwards is the work of openSettings.
        settings->hide();
        const std::size_t from = test::logText().size();
        EXPECT_EQ(manager.openSettings(asked), settings);
        EXPECT_EQ(settings->currentTab(), shown) << "asked for " << asked;
        EXPECT_TRUE(settings->isVisible()) << "shown again over the page";
        EXPECT_EQ(
            linesFrom(test::logText(), from, "openSettings"),
            QStringList(
                QStringLiteral("openSettings tabIndex=%1: reuse existing dialog").arg(asked)));
    }
}

TEST_F(WindowManager, ANewSettingsDialogOpensOverThePageOnShowAndSaysWhich)
{
    test::startLogging();
    // What is on show when the settings open, and what the dialog's parent is then.
    const struct {
        const char* name;
        // Brings the host into the state named in the row and returns the widget that the dialog
        // must have as its parent.
        std::function<QWidget*()> show;
        const char* parent;
    } cases[] = {
        {"nothing", [&]() -> QWidget* { return manager.ensureHostWindow()->contentArea(); },
         "currentPage/contentArea"},
        {"the room",
         [&] {
             manager.openChatRoomWindow(roomOf("A1"));
             return manager.chatPage();
         },
         "ChatMainPage"},
        {"the selection over the room",
         [&]() -> QWidget* {
             manager.openChatRoomWindow(roomOf("A1"));
             manager.openBotSelection();
             return manager.hostWindow()->currentPage();
         },
         "currentPage/contentArea"},
    };
    for (const auto& [name, show, parent] : cases) {
        QWidget* over = show();
        ASSERT_TRUE(over) << name;
        // Taken after the page is on show, so that just the lines of opening the settings are
        // compared.
        const std::size_t from = test::logText().size();
        QPointer<lumiaro::SettingsDialog> settings = manager.openSettings(0);
        ASSERT_TRUE(settings) << name;
        EXPECT_EQ(settings->parentWidget(), over) << name;
        EXPECT_EQ(
            linesFrom(test::logText(), from, "openSettings"),
            QStringList(QStringLiteral("openSettings tabIndex=0: created new dialog (parent=%1)")
                            .arg(parent)))
            << name;
        EXPECT_EQ(linesFrom(test::logText(), from, "打开设置").size(), 1) << "logs go up: " << name;
        // Closes the host after each row, so the next one starts without a window and gets a new
        // dialog instead of the one just used.
        manager.closeMainWs();
        EXPECT_TRUE(settings.isNull()) << "gone with the window: " << name;
    }
}

TEST_F(WindowManager, TheRoomSceneThatCannotBeMadeLeavesTheHostWindowAsItWas)
{
    test::startLogging();
    // A factory that gives no widget makes the mounting fail. The host window is still created on
    // the way, but it stays hidden.
    manager.setRoomSceneFactory([](QWidget*) -> QWidget* { return nullptr; });
    // Runs on leaving the case by any way, a failed ASSERT included, so the factory does not stay
    // set.
    const auto noFactory = qScopeGuard([&] { manager.setRoomSceneFactory({}); });
    std::size_t from = test::logText().size();
    manager.openRoomScene();
    ASSERT_TRUE(manager.hostWindow());
    EXPECT_FALSE(manager.hostWindow()->isVisible()) << "not raised for nothing";
    EXPECT_EQ(linesFrom(test::logText(), from, "openRoomScene"),
              QStringList("openRoomScene: mount RoomScenePage failed"));

    // After the shutdown no host can be made, so the call has to stop one step earlier and logs a
    // different line.
    manager.shutdown();
    from = test::logText().size();
    manager.openRoomScene();
    EXPECT_EQ(linesFrom(test::logText(), from, "openRoomScene"),
              QStringList("openRoomScene: no host window, abort"));
}

TEST_F(WindowManager, SwitchingCharacterTakesTheDesktopWallpaperAlongWhenItIsSynced)
{
    test::startLogging();
    UserConfig::setUserId(QStringLiteral("wallpaper-user"));
    manager.setSkins(skins);
    QStringList applied;
    // Stands in for the real wallpaper change: it notes the image and reports success at once. The
    // log line about the finished sync is therefore there when the switch returns, and no wait is
    // needed.
    skins.setWallpaperApplier([&](const lumiaro::botskin::SkinItem& item,
                                  lumiaro::botskin::DailySkinManager::WallpaperDone done) {
        applied.append(item.image);
        done(true, {});
    });
    // The applier refers to a list local to the case, while the manager it is set on belongs to
    // the fixture. The guard is declared after the list, so the applier is dropped while the list
    // still exists.
    const auto restore = qScopeGuard([&] {
        skins.setWallpaperApplier({});
        UserConfig::setUserId({});
    });
    for (const bool synced : {true, false}) {
        ASSERT_TRUE(UserConfig::setSkinDesktopSyncEnabled(synced));
        applied.clear();
        const std::size_t from = test::logText().size();
        // Stores the character and opens its room in one call; both are checked for either setting
        // of the sync.
        manager.ApplyAgentSwitch(QStringLiteral("A1"), roomOf("A1"));
        EXPECT_EQ(UserConfig::getCurrentAgentId(), "A1");
        EXPECT_EQ(manager.roomPage()->roomAgentId(), "A1");
        // Nothing stored for the character: its own background is the wallpaper.
        EXPECT_EQ(
            applied,
            synced
                ? QStringList(
                      lumiaro::botskin::resolveAgentBackgroundMedia("A1", manager.agents()).second)
                : QStringList())
            << "synced " << synced;
        EXPECT_EQ(linesFrom(test::logText(), from, "换角色同步更新桌面壁纸完成").size(),
                  synced ? 1 : 0);
        // Ends the session so that the second round opens the room from scratch.
        manager.closeMainWs();
    }
}

TEST_F(WindowManager, TheReadyRoomOfTheMountedPageIsToldOnlyWhileThePageIsInTheHost)
{
    QSignalSpy ready(&manager, &MainWindowManager::chatRoomReady);
    manager.openChatRoomWindow(roomOf("A1"));
    lumiaro::ChatRoomViewModel* first = manager.chatRoom();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ready.size(), 0) << "mounting is not the room being ready";
    // The room's own signal is sent by hand, so the case needs no server to make the room ready.
    emit first->chatRoomReady(roomOf("A1"));
    EXPECT_EQ(ready.size(), 1);

    manager.openChatRoomWindow(roomOf("A2"));
    lumiaro::ChatRoomViewModel* second = manager.chatRoom();
    ASSERT_NE(second, nullptr);
    // Takes the page out of the host while the navigator still knows it. Without a parent nothing
    // else owns it, so the case deletes it at the end.
    room()->setParent(nullptr);
    emit second->chatRoomReady(roomOf("A2"));
    EXPECT_EQ(ready.size(), 1) << "a page taken out of the host window starts nothing";
    delete room();
}

TEST_F(WindowManager, ARoomReadyAsItsPageShowsInAHostOnScreenIsStillTold)
{
    QSignalSpy ready(&manager, &MainWindowManager::chatRoomReady);
    manager.openChatRoomWindow(roomOf("A1"));
    ASSERT_TRUE(manager.hostWindow() && manager.hostWindow()->isVisible());
    // Whatever the first room reported is dropped, so the count below belongs to the second one.
    ready.clear();
    // The room knows its id already, so it is ready the moment its page shows, which in a
    // visible host is while the page is being mounted.
    int shownReady = 0;
    whenRoomShown = [&] {
        // The navigator must already hold the new room, and listen to it, before it mounts the
        // page. If it connected afterwards, a ready sent from here would be lost.
        if (lumiaro::ChatRoomViewModel* room = manager.chatRoom()) {
            ++shownReady;
            emit room->chatRoomReady(roomOf("A2"));
        }
    };
    manager.openChatRoomWindow(roomOf("A2"));
    // Without this check a ready count could come from somewhere else than the showing of the
    // page.
    ASSERT_EQ(shownReady, 1) << "the page showed while it was mounted";
    EXPECT_EQ(ready.size(), 1) << "the room's first ready was told";
}

namespace {

// A room a case has made stays in the user's database, which outlives the case when the whole
// program runs in one process: every case starts with none, so that its picks ask the server.
const test::BetweenTests freshRooms{
    [] { UserDatabaseManager::instance().removeAllUserDatabases(); }};

/// The navigator with stand-in room pages, the demo user signed in against the local server.
class CharacterPick : public test::SignedIn {
protected:
    CharacterPick()
    {
        manager.setRoomPageKit(
            {.create = [](const nexo::qz::common::ChatRoomInfo& room,
                          QWidget* host) -> lumiaro::RoomPage* { return new TestRoom(room, host); },
             .clearVoiceWaves = [] {}});
    }
    // Runs before the members and the signed-in base class are destroyed, so the pages go while
    // the server and the session they may use still exist.
    ~CharacterPick() override { manager.shutdown(); }

    static constexpr const char* kLin = "Af1d04e04a3c44a1c390424542794072c";
    static constexpr const char* kLan = "A03a809d63b42845fd1cab955c6942ac7";

    /// The selection page, opened over Lin's room.
    BotSelectionWindow* openSelection()
    {
        // Lin's room is opened first, so there is a character on show that a late answer could
        // wrongly replace. The result is null if the selection is not the current page, which the
        // callers check.
        manager.openChatRoomWindow(roomOf(kLin));
        manager.openBotSelection();
        return qobject_cast<BotSelectionWindow*>(manager.hostWindow()->currentPage());
    }

    /// Picks Lan on `selection`, whose room the server holds back until it is released.
    void pickLanWhileItsRoomIsMade(BotSelectionWindow& selection)
    {
        // The hold is set before the pick, since otherwise the answer could come first. Waiting
        // for the request then makes sure that the room is under way when the next step runs.
        server.fault("CreateChat", {.hold = true});
        emit selection.botSelected(kLan);
        server.waitFor("CreateChat");
    }

    /// Lets Lan's room arrive, and checks that it is stored and switches nothing from `shown`.
    void expectLansRoomDropped(const char* shown)
    {
        server.release("CreateChat");
        // The room is stored as it arrives, and the answer is handled in the same turn.
        ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
        ASSERT_NE(database, nullptr);
        // That something does not happen cannot be waited for, so the wait is for the stored room,
        // which shows that the answer came in. The checks that nothing switched mean something
        // only after it.
        ASSERT_TRUE(test::waitUntil([&] { return database->queryByAgentId(kLan).has_value(); }));
        EXPECT_EQ(manager.roomPage()->roomAgentId(), shown);
        // The log line proves that the answer was looked at and dropped, not merely still on its
        // way.
        EXPECT_NE(
            test::logText().find("openBotSelection: room of an earlier pick dropped, agentId="),
            std::string::npos);
        EXPECT_EQ(UserConfig::getCurrentAgentId(), shown) << "the character on show stays stored";
    }

    // Declared before the navigator, so it is destroyed after it.
    lumiaro::botskin::DailySkinManager skins;
    MainWindowManager manager;
};

}

TEST_F(CharacterPick, TheRoomOfAnEarlierPickArrivingLateSwitchesNothing)
{
    constexpr const char* kKnown = "A-known";
    test::startLogging();
    ChatRoomInfoDatabase* database = UserDatabaseManager::instance().chatRoomInfoDb();
    ASSERT_NE(database, nullptr);
    // The room is put into the user's database beforehand, so picking this character needs no
    // answer from the server and switches within the call, while Lan's room is still held.
    database->insertOrUpdateBatch({roomOf(kKnown)});
    BotSelectionWindow* selection = openSelection();
    ASSERT_TRUE(selection);

    // The first pick's room is still being made when the user picks a character already known.
    pickLanWhileItsRoomIsMade(*selection);
    emit selection->botSelected(kKnown);
    ASSERT_EQ(manager.roomPage()->roomAgentId(), kKnown);
    expectLansRoomDropped(kKnown);
}

TEST_F(CharacterPick, TheRoomOfAPickMadeBeforeASignOutSwitchesNothingAfterTheNextSignIn)
{
    test::startLogging();
    BotSelectionWindow* selection = openSelection();
    ASSERT_TRUE(selection);
    pickLanWhileItsRoomIsMade(*selection);

    // The same user signs out while the room is being made, and in again.
    manager.closeMainWs();
    signOut();
    signIn();
    // The helper also compares the stored character with the one on show, so Lin is stored again
    // for the new session.
    UserConfig::setCurrentAgentId(kLin);
    manager.openChatRoomWindow(roomOf(kLin));
    ASSERT_EQ(manager.roomPage()->roomAgentId(), kLin);
    expectLansRoomDropped(kLin);
}
