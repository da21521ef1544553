/*
 * Opens the settings over a chat page and goes through their tabs and sub-pages, then the debug
 * dialog and the environment dialog, keeping a picture of each. Besides the pictures it measures
 * that the room behind the settings gets darker, by comparing one screen point before and after
 * they open. The settings host works through hooks that point at objects local to the test, so the
 * page, the hooks and the session are taken down in a fixed order at the end.
 */
#include "Screens.h"

#include "app/console/DebugConsole.h"
#include "app/console/EnvironmentSelectDialog.h"
#include "app/links/EnvironmentLink.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "game/detect/GameListManager.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "settings/debug/SettingsDebugDialog.h"
#include "settings/dialog/SettingsDialog.h"
#include "settings/dialog/SettingsNavStack.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/SettingsBuddyPlayPage.h"
#include "settings/pages/SettingsCommonPage.h"
#include "settings/widgets/SettingsLinkItem.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "vision/consent/ScreenRecordPermissionManager.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumiaro::SettingsDialog;
using lumiaro::SettingsNavStack;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
using tour::keep;

/// What the desktop shows at a point, through the compositor.
QRgb rootPixel(QPoint point)
{
    // Grabs the whole screen on each call, so repeated calls see changes. `shownAt` turns the
    // point into the picture's own pixels: with a screen 1280 wide at the origin and a picture
    // 2560 wide, (100, 50) is read at (200, 100). A point outside the picture gives 0.
    return tour::shownAt(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), point);
}

/// Lets a page that slid in come to rest.
void settle(SettingsNavStack* stack)
{
    // The stack's own flag is awaited first, as a fixed pause alone could end in the middle of a
    // slow slide. A timeout is recorded as a failure, but the tour goes on.
    EXPECT_TRUE(test::waitUntil([stack] { return !stack->inTransition(); }));
    test::runEventsFor(std::chrono::milliseconds(400));
}

}

TEST(TourOfSettings, EveryPageTheProfileEditorAndTheDebugDialog)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-settings"));
    ASSERT_TRUE(test::signIn(server).first);
    lumiaro::game::GameListManager games;
    lumiaro::vision::ScreenRecordPermissionManager screenRecord;
    lumiaro::settings::SettingsHost settings;
    // The hooks keep the addresses of `games` and `screenRecord`, which are declared before the
    // host and so outlive it.
    settings.setHooks(
        {.hotkeyBinding = [](lumiaro::HotkeyId id) { return UserConfig::getShortcut(id); },
         .games = &games,
         .screenRecord = &screenRecord});
    // The spy is in place before the fetch, so that an update sent during the call itself is
    // counted too.
    QSignalSpy listed(&games, &lumiaro::game::GameListManager::gameListUpdated);
    games.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return listed.count() > 0; }));

    tour::ShownChatPage shown(kLin, QSize(1920, 1080), &games);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    lumiaro::ChatMainPage* page = shown.page;

    RealPointer pointer;
    ASSERT_TRUE(tour::passTheNoviceTutorial(pointer));
    // The lit input panel, below the settings' panel, shows whether the room is dimmed.
    QWidget* frame = page->chatInput()->frame();
    // Halfway across the input frame and 8 pixels above its lower edge: (400, 112) in a frame of
    // 800 by 120.
    const QPoint underPanel = frame->mapToGlobal(QPoint(frame->width() / 2, frame->height() - 8));
    test::runEventsFor(std::chrono::milliseconds(600));
    // The reference brightness, which has to be read before the dialog opens. With a grey of 200,
    // the checks below pass at 119 and fail at 120.
    const QRgb lit = rootPixel(underPanel);
    auto* dialog = new SettingsDialog(settings, page, SettingsDialog::General);
    dialog->show();
    dialog->raise();
    // On a scaled screen the page is smaller than the design, and so is the panel; it stays on
    // the screen whole.
    if (shown.window.width() == 1920) {
        // ShownChatPage shrinks a size that does not fit the screen, so a width of 1920 means that
        // the asked size was kept and the exact panel size can be expected.
        EXPECT_EQ(dialog->panel()->size(), QSize(750, 563));
    }
    const QRect panelOnScreen(dialog->panel()->mapToGlobal(QPoint()), dialog->panel()->size());
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(panelOnScreen))
        << panelOnScreen.x() << "," << panelOnScreen.y() << " " << panelOnScreen.width() << "x"
        << panelOnScreen.height();
    test::runEventsFor(std::chrono::milliseconds(600));
    // The compositor shows the dimmed room in its own time.
    EXPECT_TRUE(
        test::waitUntil([&] { return qGray(rootPixel(underPanel)) < qGray(lit) * 6 / 10; }));
    const QImage dimmed = keep("50-settings-general");
    // Repeats the check on the kept picture, which another process took from the screen, so the
    // saved file is known to show the dimming as well.
    EXPECT_LT(qGray(tour::shownAt(dimmed, underPanel)), qGray(lit) * 6 / 10)
        << "the room under the settings is not dimmed at " << underPanel.x() << ","
        << underPanel.y();

    // The sections are addressed by number: 0 is the general one that the dialog was opened with,
    // 1 the buddy play one further down.
    auto* general = qobject_cast<lumiaro::SettingsCommonPage*>(dialog->rootPageOf(0));
    ASSERT_TRUE(general);
    auto* column = general->findChild<QScrollArea*>();
    ASSERT_TRUE(column);
    column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
    test::runEventsFor(std::chrono::milliseconds(300));
    keep("57-settings-general-lower");
    // Back to the top before the click, because the pointer presses at a real place on the screen
    // and the profile button has to be in view there.
    column->verticalScrollBar()->setValue(0);
    pointer.click(general->editProfileButton());
    settle(dialog->stackOf(0));
    keep("51-settings-profile-editor");

    pointer.click(dialog->tabButtons()[SettingsDialog::BuddyPlay]);
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("52-settings-buddy-play");

    auto* buddy = qobject_cast<lumiaro::SettingsBuddyPlayPage*>(dialog->rootPageOf(1));
    ASSERT_TRUE(buddy);
    pointer.click(buddy->micKeyEntryRow());
    settle(dialog->stackOf(1));
    keep("53-settings-mic-keys");

    // The guide row is on the section's root page, which the microphone key page now covers, so
    // the tour goes back and lets the slide end before clicking it.
    pointer.click(dialog->backButton());
    settle(dialog->stackOf(1));
    pointer.click(buddy->guideRow());
    settle(dialog->stackOf(1));
    keep("54-settings-usage-guide");

    pointer.click(dialog->tabButtons()[SettingsDialog::Shortcuts]);
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("55-settings-shortcuts");

    pointer.click(dialog->closeButton());
    test::runEventsFor(std::chrono::milliseconds(300));
    // Reads the same play status as the shown page. It is deleted after its picture, so that it
    // does not cover the input box that the next step types into.
    auto* debug = new lumiaro::SettingsDebugDialog(shown.play, page);
    debug->show();
    debug->raise();
    ASSERT_TRUE(test::waitUntil([&] { return !debug->isLoading(); }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("56-settings-debug");
    delete debug;

    // The console's environment command, typed into the chat as a tester types it.
    QObject linked;
    lumiaro::linkEnvironment(&linked, test::programLogin(), {});
    lumiaro::console::installDebugConsole(test::programWindows(), test::programNotifier(),
                                          [] { return true; });
    pointer.click(page->chatInput()->frame()->textEdit());
    pointer.type(QStringLiteral("vyr://env"));
    pointer.click(page->chatInput()->frame()->sendButton());
    lumiaro::EnvironmentSelectDialog* environment = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // The command creates the dialog in its own time, so it is searched for again on each
        // poll.
        environment = shown.window.findChild<lumiaro::EnvironmentSelectDialog*>();
        return environment && environment->isVisible();
    }));
    pointer.click(environment->targetButton());
    ASSERT_TRUE(test::waitUntil([&] { return environment->menu()->isVisible(); }));
    test::runEventsFor(std::chrono::milliseconds(400));
    keep("58-environment-menu");
    // Leaves by the cancel button, with no entry of the open menu picked.
    pointer.click(environment->cancelButton());
    // The handler is static and would outlive this test, so it is cleared for whatever runs next
    // in the same process.
    lumiaro::ChatMainPage::setDebugCommandHandler({});

    // The page goes first, while the settings host and the game list that it and its dialogs were
    // given still exist. The hooks are emptied next, before the objects they point at go out of
    // scope.
    delete page;
    settings.setHooks({});
    games.updateCache({});
    UserSession::instance().logout();
}
