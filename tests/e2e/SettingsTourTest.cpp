#include "Screens.h"

#include "chat/mainpage/ChatMainPage.h"
#include "chat/model/ChatRoomViewModel.h"
#include "core/config/UserConfig.h"
#include "game/detect/GameListManager.h"
#include "net/MainConnection.h"
#include "net/session/UserSession.h"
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

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumiaro::SettingsDialog;
using lumiaro::SettingsNavStack;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
constexpr int kFewestColours = 12;

void keep(const char* name)
{
    const QImage picture = tour::shoot(QString::fromLatin1(name));
    EXPECT_FALSE(picture.isNull()) << name;
    EXPECT_GE(tour::distinctColours(picture), kFewestColours) << name << " looks blank";
}

/// Lets a page that slid in come to rest.
void settle(SettingsNavStack* stack)
{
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
    lumiaro::settings::SettingsHost::instance().setHooks(
        {.hotkeyBinding = [](lumiaro::HotkeyId id) { return UserConfig::getShortcut(id); }});
    auto& games = lumiaro::game::GameListManager::instance();
    QSignalSpy listed(&games, &lumiaro::game::GameListManager::gameListUpdated);
    games.fetchAndUpdate();
    ASSERT_TRUE(test::waitUntil([&] { return listed.count() > 0; }));

    MainConnection connection;
    lumiaro::ChatRoomViewModel viewModel(&connection, nullptr);
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1920, 1080);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins({});
    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(kLin.toStdString());
    auto* page = new lumiaro::ChatMainPage(room, &viewModel, &window);
    layout->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    RealPointer pointer;
    ASSERT_TRUE(tour::passTheNoviceTutorial(pointer));
    auto* dialog = new SettingsDialog(page, SettingsDialog::General);
    dialog->show();
    dialog->raise();
    EXPECT_EQ(dialog->panel()->size(), QSize(750, 563));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("50-settings-general");

    auto* general = qobject_cast<lumiaro::SettingsCommonPage*>(dialog->rootPageOf(0));
    ASSERT_TRUE(general);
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
    auto* debug = new lumiaro::SettingsDebugDialog(page);
    debug->show();
    debug->raise();
    ASSERT_TRUE(test::waitUntil([&] { return !debug->isLoading(); }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("56-settings-debug");

    delete page;
    lumiaro::settings::SettingsHost::instance().setHooks({});
    games.updateCache({});
    UserSession::instance().logout();
}
