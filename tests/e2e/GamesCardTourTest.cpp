#include "Screens.h"

#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/games/MainGamesCard.h"
#include "chat/mainpage/games/MoreGamesDialog.h"
#include "chat/mainpage/games/PageGames.h"
#include "chat/mainpage/play/GameSkillsPopup.h"
#include "core/config/UserConfig.h"
#include "game/pbz/PbzModInstaller.h"
#include "support/TestFolders.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using lumiaro::GameSkillsPopup;
using lumiaro::MainGamesCard;
using lumiaro::MoreGamesDialog;

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");

using tour::keep;

/// Every game button of the card holds its icon.
bool iconsArrived(const MainGamesCard* card)
{
    const QList<QPushButton*> buttons = card->gameButtons();
    // Without this, a card that has no buttons yet would pass the loop below and end the wait too
    // early.
    if (buttons.isEmpty())
        return false;
    for (const QPushButton* button : buttons) {
        const auto* icon = button->findChild<QLabel*>(QStringLiteral("iconLabel"));
        if (!icon || icon->pixmap().isNull())
            return false;
    }
    return true;
}

/// The children of `widget` that show lie inside it.
void expectInside(const QWidget* widget)
{
    // Direct children only, because a child's geometry is given in its parent's coordinates; a
    // deeper descendant's could not be compared with this widget's rectangle.
    for (const QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible())
            continue;
        EXPECT_TRUE(widget->rect().contains(child->geometry()))
            << child->objectName().toStdString() << " leaves "
            << widget->objectName().toStdString();
    }
}

}

TEST(TourOfTheGamesCard, TheCardTheMoreGamesDialogAndTheSkillsOffer)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-games"));
    ASSERT_TRUE(test::signIn(server).first);
    ASSERT_TRUE(UserConfig::setNoviceTutorialShown());

    tour::ShownChatPage shown(kLin, QSize(1600, 900));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    lumiaro::ChatMainPage* page = shown.page;
    MainGamesCard* card = page->games()->card();
    ASSERT_TRUE(test::waitUntil([&] { return iconsArrived(card); }, std::chrono::seconds(20)));
    ASSERT_EQ(card->gameButtons().size(), MainGamesCard::kMostButtons);
    for (const QPushButton* button : card->gameButtons())
        expectInside(button);
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("15-games-card");

    RealPointer pointer;
    pointer.click(card->moreGamesButton());
    MoreGamesDialog* dialog = nullptr;
    // The assignment inside the condition is meant: it keeps the dialog for the steps below and
    // ends the wait once the pointer is not null.
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = page->games()->moreGamesDialog()); }));
    ASSERT_TRUE(test::waitUntil([&] {
        for (const QPushButton* item : dialog->items()) {
            if (item->findChild<QLabel*>(QStringLiteral("itemIcon"))->pixmap().isNull())
                return false;
        }
        // An empty list runs through the loop without a failure, so it is ruled out here.
        return !dialog->items().isEmpty();
    }));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("16-more-games");
    pointer.click(dialog->findChild<QPushButton*>(QStringLiteral("moreGamesCloseBtn")));
    ASSERT_TRUE(test::waitUntil([&] { return page->games()->moreGamesDialog() == nullptr; }));

    // The game lies in a library folder with its executable two folders down.
    const QString root =
        QString::fromStdString((testing_support::privateRoot() / "SteamLibrary").string())
        + "/steamapps/common/BladeOfShadowsZero";
    // Only the folders are made. The executable is just named in the location that the locator
    // returns, and no file is written for it.
    QDir().mkpath(root + "/Binaries/Win64");
    // The path is captured by value, so the locator does not depend on this local variable.
    lumiaro::setPbzGameLocator([root] {
        return std::optional<lumiaro::PbzGameLocation>(
            {root, root + "/Binaries/Win64/BladeOfShadowsZero.exe"});
    });
    GameSkillsPopup* popup = lumiaro::GameSkillsLauncher::Show(page->window(), "5", false);
    ASSERT_NE(popup, nullptr);
    expectInside(popup->card());
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("17-skills-popup");
    // The locator is set through a free function and would outlast the test, so it is emptied
    // again for whatever runs next in the process.
    lumiaro::setPbzGameLocator({});
}
