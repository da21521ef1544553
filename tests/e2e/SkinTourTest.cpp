/*
 * Opens the wardrobe from the chat page and keeps a picture of it with a locked, a trial and an
 * applied skin, then of the preview and of the room wearing the skin. One skin manager, bound to
 * the signed-in user and the character, is shared with the page, so a skin applied in the wardrobe
 * is the one the room shows.
 */
#include "Screens.h"

#include "chat/mainpage/BotPanels.h"
#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatSkinRoom.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemListView.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinPageWindow.h"
#include "chat/skin/SkinPurchaseButton.h"
#include "core/config/UserConfig.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "pet/skin/CurrentSkin.h"
#include "pet/skin/DailySkinManager.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using lumiaro::botskin::DailySkinManager;
using lumiaro::botskin::SkinPageWindow;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

using tour::keep;

}

TEST(TourOfSkins, TheWardrobeInEachCardStateAndTheRoomInASkin)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-skins"));
    ASSERT_TRUE(test::signIn(server).first);
    // The newcomer's tutorial mask belongs to the main tour.
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());
    // Declared before the shown page, which holds a pointer to it, and so destroyed after it. The
    // context needs the user id, which is there only after the sign-in.
    DailySkinManager skins;
    skins.setContext(UserSession::instance().userId(), kLin);

    tour::ShownChatPage shown(kLin, QSize(1600, 900), nullptr, &skins);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    lumiaro::ChatMainPage* page = shown.page;

    RealPointer pointer;
    pointer.click(page->botPanels()->abilityEntry(lumiaro::chatpage::BotPanels::Moments));
    SkinPageWindow* wardrobe = page->skins()->skinPage();
    ASSERT_TRUE(wardrobe);
    lumiaro::botskin::SkinItemListView* cards = wardrobe->cardList();
    ASSERT_TRUE(test::waitUntil(
        [&] { return cards->model()->rowCount() == 6 && cards->pendingThumbnailCount() == 0; }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("20-wardrobe");

    auto pick = [&](const char* skinId) {
        lumiaro::botskin::SkinCardListView* view = cards->cardView();
        const QModelIndex index = cards->model()->indexForSkinId(QString::fromLatin1(skinId));
        // Scrolled into view first, because visualRect of a card outside the viewport gives a
        // place where the pointer would miss it.
        view->scrollTo(index);
        pointer.clickAt(view->viewport()->mapToGlobal(view->visualRect(index).center()));
        test::runEventsFor(std::chrono::milliseconds(900));
    };
    pick("skin-lin-3");
    keep("21-wardrobe-locked");
    pick("skin-lin-5");
    keep("22-wardrobe-trial");

    pick("skin-lin-1");
    pointer.click(wardrobe->purchaseButton()->button());
    ASSERT_TRUE(test::waitUntil([&] {
        // Asks for the skin stored for the character and not for the look of the button, so the
        // picture is taken only once the choice has been recorded.
        return lumiaro::botskin::loadCurrentSkin(kLin).id() == QStringLiteral("skin-lin-1");
    }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("23-wardrobe-applied");

    pointer.click(wardrobe->previewButton());
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("24-wardrobe-preview");
    // The same button leaves the preview again, so that Escape below closes the wardrobe itself.
    pointer.click(wardrobe->previewButton());

    // Sent straight to the wardrobe widget, so it does not depend on which window has the
    // desktop's keyboard focus.
    QTest::keyClick(wardrobe, Qt::Key_Escape);
    test::runEventsFor(std::chrono::milliseconds(900));
    keep("25-room-in-a-skin");

    // The page goes while the skin manager still has its context; after that the context is
    // cleared and the user logged out.
    delete page;
    skins.setContext({}, {});
    UserSession::instance().logout();
}
