/*
 * Shows the membership centre in a frameless window, opens the energy exchange over it and types
 * an amount. Both screens are waited for until their content is in place, and only then are the
 * pictures taken.
 */
#include "Screens.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeDialog.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "commerce/views/membership/MembershipVipCard.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "net/UserSession.h"
#include "support/desktop/RealPointer.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"

#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using tour::keep;

}

TEST(TourOfTheShop, TheEnergyExchangeAndTheMembershipCentre)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-shop"));
    ASSERT_TRUE(test::signIn(server).first);

    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(0, 0, 1600, 900);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the page fills the window's whole 1600 by 900.
    layout->setContentsMargins({});
    auto* page = new MembershipWindow(test::programCommerce(), 0, &window);
    layout->addWidget(page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The card is tested for null before its plans are counted, and an empty list of plans keeps
    // the wait going.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->pageState() == MembershipWindow::Content && !page->isRefreshing()
               && page->vipCard() && !page->vipCard()->planCells().isEmpty();
    }));
    test::runEventsFor(std::chrono::milliseconds(900));
    keep("48-membership");

    EnergyExchangeDialog* dialog = showEnergyExchangeDialog(test::programCommerce(), page, 5, 8);
    ASSERT_TRUE(dialog);
    // The amount is typed only when the section is on show and the busy overlay has gone.
    ASSERT_TRUE(test::waitUntil([&] {
        return dialog->findChild<QWidget*>(QStringLiteral("exchangeSection"))->isVisible()
               && !dialog->findChild<QWidget*>(QStringLiteral("busyOverlay"))->isVisible();
    }));
    RealPointer pointer;
    // The click comes from the real pointer, while the keys after it are sent straight to the
    // edit.
    pointer.click(dialog->findChild<QTextEdit*>(QStringLiteral("payAmountEdit")));
    QTest::keyClicks(dialog->findChild<QTextEdit*>(QStringLiteral("payAmountEdit")),
                     QStringLiteral("120"));
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("49-energy-exchange");

    // The dialog goes before the page it was opened over, and both go before the logout. The page
    // also leaves the window's children, so the window does not delete it again.
    delete dialog;
    delete page;
    UserSession::instance().logout();
}
