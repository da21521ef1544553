/*
 * Keeps pictures of a feature guide and of the linking dialog for users signed in through two
 * different messengers. A room is built in two stages: the base struct fetches the balances and
 * the character's details, and only then does the derived one make the window that shows them. The
 * first room is gone before its user logs out, and the second is made for the next user.
 */
#include "Screens.h"

#include "account/AgentInfoManager.h"
#include "chat/linking/BotAddFriendDialog.h"
#include "chat/linking/BotIdentityCard.h"
#include "chat/linking/BotQrCodeCard.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/PageGuides.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "net/UserSession.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/guide/FeatureGuideOverlay.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

// Lets events run for half a second before the picture, so that a screen just opened has time to
// be drawn.
void keep(const char* name)
{
    test::runEventsFor(std::chrono::milliseconds(500));
    tour::keep(name);
}

/// What the page's top bar and the character's row need before the page is made.
struct RoomPrerequisites {
    RoomPrerequisites()
    {
        UserConfig::setCurrentAgentId(kLin);
        EXPECT_TRUE(UserConfig::setNoviceTutorialShown());
        // The fetches are started first and waited for afterwards. The privileges are asked for
        // without callbacks, so their arrival is read from the service's own state.
        agents.fetchAndUpdate(kLin);
        // The balances of the page's top bar, as the program fetches them at sign-in.
        test::programCommerce().fetchPrivilegeInfos({}, {});
        EXPECT_TRUE(test::waitUntil([] { return test::programCommerce().hasPrivilegeInfos(); }));
        EXPECT_TRUE(test::waitUntil([this] { return agents.find(kLin).has_value(); }));
    }

    // Belongs to the base, so it is made before the window that gets its address and destroyed
    // after it.
    AgentInfoManager agents;
};

/// The signed-in user's chat page with the character, in a window of its own.
struct RoomWindow : RoomPrerequisites {
    RoomWindow()
    {
        shown.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    }

    // Members of a derived struct are made after the base's constructor has run, so the character
    // is already known here. The page below is read from this member and must stay declared after
    // it.
    tour::ShownChatPage shown{kLin, QSize(1600, 900), nullptr, nullptr, &agents};
    lumiaro::ChatMainPage* page = shown.page;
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

        auto* linking = BotAddFriendDialog::open(room.page, QStringLiteral("林"), room.agents);
        // The code's image may come later than the dialog, and the picture is meant to contain it.
        ASSERT_TRUE(test::waitUntil([&] { return !linking->qrCard()->qrPixmap.isNull(); }));
        keep("74-linking-dialog");
        linking->close();
    }
    UserSession::instance().logout();

    // Signed in with the second messenger, the user links the identity by a code.
    ASSERT_TRUE(test::signIn(server, QStringLiteral("u1002"), QStringLiteral("parlex")).first);
    RoomWindow room;
    auto* linking = BotAddFriendDialog::open(room.page, QStringLiteral("林"), room.agents);
    BotIdentityCard* card = linking->identityCard();
    ASSERT_TRUE(card);
    ASSERT_TRUE(test::waitUntil([&] { return !card->isLoading(); }));
    pointer.click(card->getCodeButton());
    ASSERT_TRUE(test::waitUntil([&] { return card->codeStrip()->isVisible(); }));
    keep("75-linking-code");
    UserSession::instance().logout();
}
