#include "Screens.h"

#include "account/AgentInfoManager.h"
#include "chat/linking/BotAddFriendDialog.h"
#include "chat/linking/BotIdentityCard.h"
#include "chat/linking/BotQrCodeCard.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/PageGuides.h"
#include "chat/model/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "net/MainConnection.h"
#include "net/session/UserSession.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/guide/FeatureGuideOverlay.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

void keep(const char* name)
{
    test::runEventsFor(std::chrono::milliseconds(500));
    tour::keep(name);
}

/// The signed-in user's chat page with the character, in a window of its own.
struct RoomWindow {
    RoomWindow()
    {
        UserConfig::setCurrentAgentId(kLin);
        EXPECT_TRUE(UserConfig::setNoviceTutorialShown());
        AgentInfoManager::instance().fetchAndUpdate(kLin);
        // The balances of the page's top bar, as the program fetches them at sign-in.
        CommerceService::instance()->fetchPrivilegeInfos({}, {});
        EXPECT_TRUE(
            test::waitUntil([] { return CommerceService::instance()->hasPrivilegeInfos(); }));
        EXPECT_TRUE(
            test::waitUntil([] { return AgentInfoManager::instance().find(kLin).has_value(); }));
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(0, 0, 1600, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins({});
        nexo::qz::common::ChatRoomInfo room;
        room.set_agent_id(kLin.toStdString());
        page = new lumiaro::ChatMainPage(room, &viewModel, &window);
        layout->addWidget(page);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~RoomWindow() { delete page; }

    MainConnection connection;
    lumiaro::ChatRoomViewModel viewModel{&connection, nullptr};
    QWidget window;
    lumiaro::ChatMainPage* page = nullptr;
};

}

TEST(TourOfTheChatsGuides, AFeatureGuideAndTheLinkingDialogInBothOrders)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-mail"));
    ASSERT_TRUE(test::signIn(server).first);
    RealPointer pointer;
    {
        RoomWindow room;
        ASSERT_TRUE(room.page->guides()->showFriendFeatureGuide());
        keep("73-feature-guide");
        FeatureGuideOverlay::current()->closeOverlay();

        auto* linking = BotAddFriendDialog::open(room.page, QStringLiteral("林"));
        ASSERT_TRUE(test::waitUntil([&] { return !linking->qrCard()->qrPixmap.isNull(); }));
        keep("74-linking-dialog");
        linking->close();
    }
    UserSession::instance().logout();

    // Signed in with the second messenger, the user links the identity by a code.
    ASSERT_TRUE(test::signIn(server, QStringLiteral("u1002"), QStringLiteral("parlex")).first);
    RoomWindow room;
    auto* linking = BotAddFriendDialog::open(room.page, QStringLiteral("林"));
    BotIdentityCard* card = linking->identityCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return !card->isLoading(); }));
    pointer.click(card->getCodeButton());
    ASSERT_TRUE(test::waitUntil([&] { return card->codeStrip()->isVisible(); }));
    keep("75-linking-code");
    UserSession::instance().logout();
}
