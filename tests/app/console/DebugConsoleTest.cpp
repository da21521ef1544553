#include "app/console/DebugConsole.h"
#include "account/AgentInfoManager.h"
#include "account/UserDatabaseManager.h"
#include "account/UserFolders.h"
#include "app/console/EnvironmentSelectDialog.h"
#include "app/links/CommerceLink.h"
#include "app/links/EnvironmentLink.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/MessageListModel.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "commerce/views/CoinPurchaseDialog.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "float/notify/DesktopNotification.h"
#include "float/notify/DesktopNotifier.h"
#include "game/BuddyPlayStatus.h"
#include "game/views/GameStrategyWidget.h"
#include "login/LoginCoordinator.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/NyoWebSocketClient.h"
#include "net/UserSession.h"
#include "pet/skin/DailySkinManager.h"
#include "platform/desktop/SystemNotifications.h"
#include "settings/debug/SettingsDebugDialog.h"
#include "settings/profile/ProfileSettingsDialog.h"
#include "settings/sync/SettingsSyncService.h"
#include "settings/widgets/SettingsToggleItem.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/controls/ToggleSwitch.h"
#include "ui/guide/FeatureGuideOverlay.h"
#include "ui/toast/ToastWidget.h"
#include "vision/upload/GameVisionWorker.h"

#include <QApplication>
#include <QDir>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using lumiaro::ChatMainPage;
using lumiaro::console::tryHandleDebugCommand;

namespace {

/// Opens a strategy window with the console; null when none opened.
lumiaro::GameStrategyWidget* openedStrategyWindow()
{
    // An EXPECT is used because the fatal ASSERT macros cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(
        tryHandleDebugCommand(nullptr, "vyr://media?type=image&url=file:///strategy.png", true));
    lumiaro::GameStrategyWidget* strategy = nullptr;
    // The command does not hand its window back, so it is looked up among the top-level widgets;
    // with several open, the last one found is returned.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<lumiaro::GameStrategyWidget*>(widget))
            strategy = found;
    return strategy;
}

/// Runs `text` with the console on and answers the toast it left.
QString toastOf(const QString& text)
{
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, text, true)) << text.toStdString();
    ToastWidget* shown = ToastWidget::current();
    // An empty string stands for no toast, so a missing toast fails the comparison in the caller
    // and is not dereferenced.
    return shown ? shown->text() : QString();
}

}

class DebugConsole : public testing::Test {
protected:
    lumiaro::MainWindowManager windows;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    QWidget window;
    void SetUp() override
    {
        lumiaro::console::installDebugConsole(windows, notifier, [] { return true; });
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(DebugConsole, ReadsTheCommandInAnyCaseAndOnlyBeforeTheQuestionMark)
{
    // The head loses the spaces around it and is raised to upper case, and the parameter x is
    // found under the name X.
    const auto split = lumiaro::console::splitCommand(" vyr://env ?x=1");
    EXPECT_EQ(split.head, "VYR://ENV");
    EXPECT_EQ(lumiaro::console::parameter(split.query, "X"), "1");

    // A question mark alone does not make a command; without a known head the text is left to the
    // chat.
    EXPECT_FALSE(tryHandleDebugCommand(nullptr, "hello ? world", true));
    EXPECT_FALSE(tryHandleDebugCommand(nullptr, "vyr://nothing", true))
        << "an unknown name goes out as a message";
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, "vyr://nothing", false))
        << "switched off, every command is dropped";
}

TEST_F(DebugConsole, SetsAndClearsVariablesAndCountsTheFailures)
{
    // The variable needs a value beforehand, or its clearing could not be seen.
    qputenv("LUMIARO_CONSOLE_B", "old");
    // Three entries, three outcomes: A=1 is set, B with an empty value is cleared, and =3 has no
    // name and becomes the one failure the toast counts.
    EXPECT_EQ(toastOf("vyr://setenv?LUMIARO_CONSOLE_A=1&LUMIARO_CONSOLE_B=&=3"),
              "已设置 LUMIARO_CONSOLE_A=1；已清除 LUMIARO_CONSOLE_B（1 项失败）");
    EXPECT_EQ(qgetenv("LUMIARO_CONSOLE_A"), "1");
    EXPECT_FALSE(qEnvironmentVariableIsSet("LUMIARO_CONSOLE_B"));
    // No query at all is answered as an invalid parameter, while a query whose single entry has no
    // name is answered as a failed setting.
    EXPECT_EQ(toastOf("vyr://setenv"), "参数无效，请使用 vyr://setenv?NAME=VALUE");
    EXPECT_EQ(toastOf("vyr://setenv?=1"), "设置环境变量失败，请使用 vyr://setenv?NAME=VALUE");

    // With the console off the command is still swallowed, hence true, but the variable must stay
    // unset.
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, "VYR://SETENV?LUMIARO_CONSOLE_C=1", false));
    EXPECT_FALSE(qEnvironmentVariableIsSet("LUMIARO_CONSOLE_C"));
}

TEST_F(DebugConsole, TakesOnlyAPositiveFrameInterval)
{
    const struct {
        const char* text;
        int interval;
    } cases[] = {{"vyr://gamevision?frameInterval=0", 2},
                 {"vyr://gamevision?frameInterval=x", 2},
                 {"vyr://gamevision?FRAMEINTERVAL=5", 5}};
    // The interval is static and carries over from row to row. Both 0 and x must leave this 2
    // standing, so the accepted 5 comes last; a refused row after it would find 5.
    lumiaro::vision::GameVisionWorker::setFrameInterval(2);
    for (const auto& [text, interval] : cases) {
        const QString shown = toastOf(text);
        EXPECT_EQ(lumiaro::vision::GameVisionWorker::frameInterval(), interval) << text;
        EXPECT_EQ(shown, interval == 5 ? "GameVision 检测帧间隔已设置为每 5 帧"
                                       : "参数无效，请使用 vyr://gamevision?frameInterval=2")
            << text;
    }
}

TEST_F(DebugConsole, RemovesAUserKeyOnlyForASignedInUserButSaysSoEitherWay)
{
    // Nobody is signed in here, yet the toast reports the key as deleted, in the same form as for
    // the global key below.
    EXPECT_EQ(toastOf("vyr://userconfig_remove?key=currentAgentId"),
              "已删除 userConfig key: currentAgentId");
    EXPECT_EQ(toastOf("vyr://globalconfig_remove?key=Environment/Value"),
              "已删除 globalConfig key: Environment/Value");
}

TEST_F(DebugConsole, AStrategyWindowThatCannotShowItsMediumGoes)
{
    // The command counts as handled even though its url is empty; what fails is the window it
    // opens.
    EXPECT_TRUE(tryHandleDebugCommand(nullptr, "vyr://media?type=image&url=", true));
    const auto strategyWindows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<lumiaro::GameStrategyWidget*>(widget) != nullptr;
        return count;
    };
    // Polled, since the window may go on a later turn of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return strategyWindows() == 0; }, std::chrono::seconds(5)));
}

TEST_F(DebugConsole, AMovedStrategyWindowKeepsItsScreenOnlyForASignedInUser)
{
    // The case rests on there being no user, so that is checked before anything is opened.
    ASSERT_TRUE(UserConfig::userId().isEmpty());
    lumiaro::GameStrategyWidget* strategy = openedStrategyWindow();
    ASSERT_NE(strategy, nullptr);
    // The capture starts once the window is open, so that messages from its opening are not
    // counted.
    const testing_support::LogCapture log;
    emit strategy->positionSaved(QPoint(40, 30));
    // No line about the screen means its saving was skipped quietly; the single line about the
    // position comes from a setter that was called and refused.
    EXPECT_EQ(log.count("gameStrategyWidgetScreen"), 0);
    EXPECT_EQ(log.count("gameStrategyWidgetPos"), 1) << "the position's setter says it refused";
    strategy->close();
}

/// A chat page over the local server, in a window of its own, with the console on.
class DebugConsoleInTheChat : public testing::Test {
protected:
    void SetUp() override
    {
        // Session and sign-in come before the page is built, because the wait at the end needs a
        // connected client and a room from the server.
        test::startSession();
        ASSERT_TRUE(test::signIn(server).first);
        lumiaro::console::installDebugConsole(windows, notifier, [] { return true; });
        viewModel = std::make_unique<lumiaro::ChatRoomViewModel>(&connection, play, callVolume,
                                                                 globalVolume, nullptr);
        window.resize(1920, 1080);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id("Af1d04e04a3c44a1c390424542794072c");
        page = new ChatMainPage(room, viewModel.get(), &window);
        layout->addWidget(page);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page was given an agent id without a room id, so a filled room id shows that the
        // room has been loaded.
        ASSERT_TRUE(test::waitUntil([&] {
            return connection.client()->isConnected()
                   && !page->viewModel()->roomInfo().chat_room_id().empty();
        }));
    }
    void TearDown() override
    {
        // Deleting the page takes it out of the window's children, so the window does not delete
        // it a second time.
        delete page;
        // The handler is static and was installed with this case's windows and notifier, so it
        // must be dropped before they are gone.
        ChatMainPage::setDebugCommandHandler({});
        windows.shutdown();
        // The session is shared by the whole process; signing out keeps this user from reaching
        // the next case.
        UserSession::instance().logout();
    }

    /// Types `text` into the chat input and sends it.
    void type(const QString& text)
    {
        QPushButton* send = page->chatInput()->frame()->sendButton();
        QInputMethodEvent typed;
        // The text is committed in one piece, as an input method does, which needs no key events
        // and works for any script.
        typed.setCommitString(text);
        QCoreApplication::sendEvent(page->chatInput()->frame()->textEdit(), &typed);
        // The button is clicked once it is enabled. A failed ASSERT leaves this function alone,
        // and the calling case runs on.
        ASSERT_TRUE(test::waitUntil([&] { return send->isEnabled(); }));
        QTest::mouseClick(send, Qt::LeftButton);
    }

    /// The case's own, which the console opens its windows and shows its cards through.
    lumiaro::MainWindowManager windows;
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    test::LocalServer server;
    MainConnection connection;
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    CommerceService commerce{play};
    std::unique_ptr<lumiaro::ChatRoomViewModel> viewModel;
    QWidget window;
    // Set by SetUp and deleted by TearDown; it stays null when SetUp stops early, and deleting
    // null does nothing.
    ChatMainPage* page = nullptr;
};

TEST_F(DebugConsoleInTheChat, ATypedCommandActsAndIsNotSentWhileAMessageIs)
{
    QTextEdit* edit = page->chatInput()->frame()->textEdit();
    lumiaro::MessageListModel* messages = page->viewModel()->messageModel();
    // The list may hold messages of other senders too, so the user's own are picked out.
    const auto userTexts = [&] {
        QStringList found;
        for (int row = 0; row < messages->rowCount(); ++row) {
            if (messages->messageAt(row).sender == lumiaro::ChatMessageSender::User)
                found.append(QString::fromStdString(messages->messageAt(row).text.text()));
        }
        return found;
    };

    // The mixed case and the spaces at both ends must not keep the command from being recognized.
    type(" vyr://SetEnv?LUMIARO_CONSOLE_CHAT=7 ");
    EXPECT_EQ(qgetenv("LUMIARO_CONSOLE_CHAT"), "7");
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_TRUE(userTexts().isEmpty());

    type("vyr://profile_edit");
    ASSERT_TRUE(test::waitUntil([&] {
        auto* dialog = page->findChild<lumiaro::ProfileSettingsDialog*>();
        return dialog && dialog->currentPage() == lumiaro::ProfileSettingsDialog::kListPage;
    }));
    EXPECT_EQ(page->findChild<lumiaro::ProfileSettingsDialog*>()->mode(), 1);
    // Opening the dialog must ask the server for the preferences once, not again for each page.
    EXPECT_EQ(server.record("GetPreferences").size(), 1);

    type("vyr://nothing");
    // The list holds this one text, which also shows that the two commands before it left no
    // message behind.
    EXPECT_EQ(userTexts(), QStringList{"vyr://nothing"});
}

TEST_F(DebugConsoleInTheChat, AMovedStrategyWindowQuietlyKeepsItsScreenForTheSignedInUser)
{
    lumiaro::GameStrategyWidget* strategy = openedStrategyWindow();
    ASSERT_NE(strategy, nullptr);
    ASSERT_NE(strategy->screen(), nullptr);
    const testing_support::LogCapture log;
    emit strategy->positionSaved(QPoint(40, 30));
    // The value is read straight from the store under the key scoped to the signed-in user, so the
    // check does not depend on a getter.
    const QString key = UserConfig::scopedKey(QString(ConfigKeys::GameStrategyWidgetScreen));
    EXPECT_EQ(QvstConfig::instance().userStore().getString(key), strategy->screen()->name());
    // With a user signed in, saving the screen must leave no message in the log.
    EXPECT_EQ(log.count("gameStrategyWidgetScreen"), 0);
    strategy->close();
}

TEST_F(DebugConsoleInTheChat, TheDebugDialogsSwitchReachesTheRoomSceneThroughTheNavigator)
{
    type("vyr://debug");
    // There is no host window in this case, so the dialog is looked for under the chat page.
    auto* dialog = page->findChild<lumiaro::SettingsDebugDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    QSignalSpy toggled(&windows, &lumiaro::MainWindowManager::debugToolsToggleChanged);
    ToggleSwitch* toggle = dialog->debugToolsRow()->switchWidget();
    // The switch may start in either position, so the signal is compared with the opposite of what
    // it showed.
    const bool was = toggle->isChecked();
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled.front().front().toBool(), !was);
}

TEST_F(DebugConsoleInTheChat, TheDebugDialogCoversTheHostWindowOnceThereIsOne)
{
    // From here on a host window exists, and the dialog must take it as its parent. The chat page
    // sits in a window of its own, so the two searches below cannot find the same dialog.
    QWidget* host = windows.ensureHostWindow();
    ASSERT_TRUE(host);
    type("vyr://debug");
    auto* dialog = host->findChild<lumiaro::SettingsDebugDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), host);
    EXPECT_FALSE(page->findChild<lumiaro::SettingsDebugDialog*>());
}

TEST_F(DebugConsoleInTheChat, TheShopCommandsOpenTheCoinsOnceAndTheMembershipPage)
{
    type("vyr://coin");
    // The second command differs in case alone and meets the dialog that the first one opened.
    type("vyr://COIN");
    const auto coins = page->findChildren<CoinPurchaseDialog*>();
    ASSERT_EQ(coins.size(), 1) << "an open coin dialog is raised, not doubled";
    EXPECT_TRUE(coins.front()->isVisible());

    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    KassoPayBridge pay;
    lumiaro::botskin::DailySkinManager skins;
    // The coin dialog opened without this link; the membership command is sent after it is made,
    // because the page is expected in the host window.
    lumiaro::linkCommerce(windows, commerce, pay, skins, login);
    type("vyr://membership");
    lumiaro::MainWindow* host = windows.hostWindow();
    ASSERT_TRUE(host);
    auto* membership = host->findPage<MembershipWindow>();
    ASSERT_TRUE(membership);
    // The page must be the one on show, not merely exist among the host's pages.
    EXPECT_EQ(host->currentPage(), membership);
}

TEST_F(DebugConsoleInTheChat, PushShowsATestCardAndGuidePointsAtTheFriendButton)
{
    type("vyr://push?text=hello card");
    DesktopNotification* card = notifier.currentCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->shownText(), "hello card");
    EXPECT_EQ(card->data().confirmText, "确认");
    // Without a text the card shows a built-in one of several lines, which starts with
    // "notification card test: first line".
    type("vyr://push");
    // Asked for again, because the second push may have replaced the card the old pointer refers
    // to.
    card = notifier.currentCard();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->data().text.startsWith("通知卡片测试：第一行文案\n"));

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    type("vyr://guide");
    FeatureGuideOverlay* guide = FeatureGuideOverlay::current();
    ASSERT_TRUE(guide);
    EXPECT_TRUE(guide->isVisible());
}

// Confirming the dialog has to do things in order: store the choice and delete the data of all
// users at once, sign out on a later turn, and ask for the restart last. The checks after the
// click follow that order.
TEST_F(DebugConsoleInTheChat, EnvSwitchesToTestBySigningOutDeletingTheUsersDataAndRestarting)
{
    using lumiaro::EnvironmentManager;
    QvstStore& global = QvstConfig::instance().globalStore();
    /// Production before and after, whatever the case ends with.
    struct InProduction {
        // Resetting in both constructor and destructor also covers an ASSERT that leaves the case
        // early.
        InProduction() { reset(); }
        ~InProduction() { reset(); }
        static void reset()
        {
            // The stored value goes first, because reload() has to find it missing to come back to
            // production.
            QvstConfig::instance().globalStore().remove(QString(ConfigKeys::Environment));
            EnvironmentManager::reload();
        }
    } production;
    QObject linked;
    int restarts = 0;
    SettingsSyncService sync;
    AgentInfoManager agents;
    lumiaro::LoginCoordinator login{sync, agents};
    // The restart is replaced by a counter, so the test process lives on and can tell when it was
    // asked for.
    lumiaro::linkEnvironment(&linked, login, [&] { ++restarts; });

    ASSERT_TRUE(UserDatabaseManager::instance().chatRoomInfoDb());
    const QString dataFolder =
        QStringLiteral("%1/database")
            .arg(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    ASSERT_TRUE(QDir().mkpath(dataFolder + "/someone"));
    ASSERT_TRUE(UserConfig::setCurrentAgentId(QStringLiteral("Af1d04e04a3c44a1c390424542794072c")));
    QvstStore& users = QvstConfig::instance().userStore();
    // A key of a second user shows that the deletion goes beyond the one signed in.
    users.setString(QStringLiteral("another/currentAgentId"), QStringLiteral("A2"));
    const auto left = [](const QString& folder) {
        // A folder that does not exist also gives 0, so the checks below accept an emptied folder
        // and a removed one.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
    };
    // Without files here beforehand, the 0 expected after the switch would prove nothing.
    ASSERT_GT(left(userDbRoot()), 0);

    type("vyr://env");
    auto* dialog = window.findChild<lumiaro::EnvironmentSelectDialog*>();
    ASSERT_TRUE(dialog) << "the dialog covers the chat page's window";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->geometry(), window.rect());
    // The first click goes to the target button, the next picks the second entry, index 1, and the
    // confirm button then applies it.
    QTest::mouseClick(dialog->targetButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->items()[1], Qt::LeftButton);
    const testing_support::LogCapture log;
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    EXPECT_EQ(global.getInt(QString(ConfigKeys::Environment)), 1);
    // Checked without waiting, so the files must be gone by the time the click returns.
    EXPECT_EQ(left(userDbRoot()), 0);
    EXPECT_EQ(left(dataFolder), 0);
    EXPECT_FALSE(users.contains(QStringLiteral("another/currentAgentId")));
    EXPECT_TRUE(UserConfig::getCurrentAgentId().isEmpty());
    // The sign-out is still waiting for its turn of the event loop, and the restart must not
    // overtake it.
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(test::waitUntil([] { return !UserSession::instance().isLoggedIn(); }));
    EXPECT_EQ(log.count("triggerLogout: posting to next event loop tick, relaunchLoginFlow=0"), 1)
        << "the switch signs out without opening the login page";
    // Still 0 after the sign-out: the restart is a later step of its own, which the next wait
    // gives up to ten seconds.
    EXPECT_EQ(restarts, 0);
    ASSERT_TRUE(test::waitUntil([&] { return restarts == 1; }, std::chrono::seconds(10)));
    // The store already holds 1, but the environment in use was loaded earlier and does not follow
    // the store by itself.
    EXPECT_EQ(EnvironmentManager::current(), EnvironmentManager::Environment::Production)
        << "this process stays where it started until the restart";
}
