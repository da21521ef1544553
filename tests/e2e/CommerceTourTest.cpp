/*
 * Drives the commerce screens of the running program against a local server and keeps pictures of
 * them on the way. The first test makes a chat page itself, then goes through the chips, the
 * energy prompt, a coin purchase at the cashier and the records; the balances carry over from step
 * to step, so the order of the steps matters. The second test opens the room through the program's
 * own window manager and lets the server push a reminder and a wallet change. Both sign in and
 * fetch the privileges before a page exists, and both log out last.
 */
#include "Screens.h"

#include "chat/mainpage/ChatMainPage.h"
#include "chat/mainpage/ChatTopBar.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "commerce/views/CoinPurchaseDialog.h"
#include "commerce/views/CommerceDialogs.h"
#include "commerce/views/ConsumeRecordDialog.h"
#include "commerce/views/EnergyLimitPopupWidget.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipCoinPurchaseCard.h"
#include "commerce/views/MembershipConsumeRecordButton.h"
#include "commerce/views/MembershipTokenChip.h"
#include "commerce/views/TokenHoverBubbleWidget.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "mainwindow/MainWindowManager.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "support/desktop/RealPointer.h"
#include "support/desktop/WebElement.h"
#include "support/program/ProgramSession.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"
#include "support/session/SignedIn.h"
#include "ui/text/ClickableLabel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QString kLin = QStringLiteral("Af1d04e04a3c44a1c390424542794072c");
// Bounds two separate waits of the purchase, 90 seconds for each: the pay dialog coming up, and
// the order leaving its pending state.
constexpr int kPaymentMs = 90000;

using tour::keep;

CommerceService* service()
{
    return &test::programCommerce();
}

/// Waits for a fresh copy of the privileges.
void refreshPrivileges()
{
    // Set by the success and by the failure callback alike, so it says that the request has ended,
    // not that it succeeded. A failed fetch shows up later, in the amounts the chips are expected
    // to have.
    bool done = false;
    service()->fetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { done = true; },
                                   [&](int, const QString&) { done = true; });
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
}

// Global coordinates let rectangles of widgets with different parents be intersected, and match
// the points looked up in a picture of the screen.
QRect globalRect(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

/// Inside `area` of the screen, every pixel must be `panel` laid at `opacity` over whatever lies
/// behind it: a widget of the page that paints over the dialog shows its own colours there.
void expectPanelOver(const QImage& screen, const QRect& area, const QColor& panel, double opacity)
{
    // An empty area would make the loops below pass without looking at a single pixel. The
    // assertion leaves only this helper; the calling test records the failure and goes on.
    ASSERT_FALSE(area.isEmpty());
    constexpr int kRounding = 2;
    // What lies behind is unknown, so each channel gets a range: black behind gives the low end,
    // white the high end. For a panel blue of 242 at 0.90 that is 217.8 to 243.3, widened by the
    // rounding to 215.8 to 245.3. A plain white pixel, with blue 255, is therefore a stray,
    // although its red would pass for a panel red of 255.
    const auto outside = [&](int channel, int value) {
        const double low = opacity * channel;
        const double high = low + (1.0 - opacity) * 255;
        return value < low - kRounding || value > high + kRounding;
    };
    int strays = 0;
    QPoint first;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor seen(tour::shownAt(screen, {x, y}));
            if (outside(panel.red(), seen.red()) || outside(panel.green(), seen.green())
                || outside(panel.blue(), seen.blue())) {
                // Only the first stray's place is remembered, while the count goes on, so a
                // failure tells both where the trouble starts and how large it is.
                if (strays++ == 0)
                    first = {x, y};
            }
        }
    }
    EXPECT_EQ(strays, 0) << "first at " << first.x() << "," << first.y() << " of " << area.width()
                         << "x" << area.height();
}

/// The part of the panel that lies over the monthly plan's card, clear of the panel's rounding.
QRect panelOverMonthlyCard(const QWidget* panel, const QWidget* page)
{
    constexpr int kInset = 24;
    // The label is found by its shown text, and hidden labels with the same text are passed over.
    // Its parent widget stands for the card, so a change of the caption or of the nesting changes
    // what is measured.
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("月卡") && label->isVisible())
            return globalRect(panel)
                .adjusted(kInset, kInset, -kInset, -kInset)
                .intersected(globalRect(label->parentWidget()));
    }
    // No visible label gives an empty rectangle, which expectPanelOver reports as a failure.
    return {};
}

}

TEST(TourOfCommerce, TheChipsThePromptTheCoinPageThePayDialogAndTheRecords)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-commerce"));
    ASSERT_TRUE(test::signIn(server).first);
    // The cashier's bridge of this run, as the program's application object holds its own.
    KassoPayBridge payBridge;
    // The starter has to be in place before a pack is bought, and it must use this very bridge,
    // because the spy, the dialog and the web view below are all read from it.
    service()->setCashPayStarter(kassoPayStarter(payBridge));
    refreshPrivileges();

    tour::ShownChatPage shown(kLin, QSize(1600, 900));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
    lumiaro::ChatMainPage* page = shown.page;
    test::runEventsFor(std::chrono::milliseconds(600));

    // The chips, and the energy chip's bubble under the pointer.
    RealPointer pointer;
    ASSERT_TRUE(tour::passTheNoviceTutorial(pointer));
    MembershipTokenChip* chip = page->topBar()->tokenChip();
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->amountText(), "200");
    pointer.moveTo(chip->mapToGlobal(chip->rect().center()));
    // The bubble is tested for null before its visibility is asked, since the wait may begin
    // before the chip has one.
    ASSERT_TRUE(
        test::waitUntil([&] { return chip->hoverBubble() && chip->hoverBubble()->isVisible(); }));
    keep("40-balance-chips");

    // Its details: the energy batches.
    auto* bubble = qobject_cast<TokenHoverBubbleWidget*>(chip->hoverBubble());
    ASSERT_TRUE(bubble);
    // The pointer travels from the chip onto the bubble before it goes to the link inside, as a
    // hand would do it.
    pointer.moveTo(bubble->mapToGlobal(bubble->rect().center()));
    ASSERT_TRUE(pointer.click(bubble->detailLink()));
    ASSERT_TRUE(
        test::waitUntil([&] { return chip->detailPopup() && chip->detailPopup()->isVisible(); }));
    keep("41-energy-detail");
    // This press is sent straight to the page, near its left edge, and no release follows. The
    // next line does not wait, so the popup has to hide while the press is being handled.
    QTest::mousePress(page, Qt::LeftButton, {}, QPoint(40, 450));
    EXPECT_FALSE(chip->detailPopup()->isVisible());

    // The room says the energy ran out.
    emit shown.viewModel.energyLimitPopupRequested(
        {QStringLiteral("能量不足，角色将无法与你互动"), {}, {}, 1});
    keep("42-energy-limit");
    auto* prompt = page->findChild<EnergyLimitPopupWidget*>();
    ASSERT_TRUE(prompt);
    // The position counts from the prompt's own corner. The prompt must be hidden by the time the
    // click returns.
    QTest::mouseClick(prompt, Qt::LeftButton, {}, QPoint(40, 450));
    EXPECT_FALSE(prompt->isVisible());

    // The coin page, and a pack bought through the cashier.
    server.control("cashier_mode", {{"mode", "wait"}});
    showCoinPurchaseDialog(*service(), page, 0, 0, true);
    CoinPurchaseDialog* coins = page->findChild<CoinPurchaseDialog*>();
    ASSERT_TRUE(coins);
    // The cards may arrive after the dialog does. Waiting for all nine completes the picture and
    // makes the index 3 used below valid.
    ASSERT_TRUE(test::waitUntil([&] { return coins->cards().size() == 9; }));
    keep("43-coin-purchase");

    // Connected before the click that leads to the signal, so that the spy is listening when the
    // dialog gets its size.
    QSignalSpy payShown(&payBridge, &KassoPayBridge::payResized);
    QTest::mouseClick(coins->cards()[3]->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(payShown.wait(kPaymentMs));
    ASSERT_TRUE(payBridge.payDialog());
    keep("44-pay-dialog");
    // The button lives in the web page, not in a widget, so its place on the screen is asked of
    // the web view and the real pointer clicks there. A null point would send that click to (0,
    // 0), hence the check.
    const QPoint pay = test::webElementCentre(payBridge.webView(), "kasso-pay");
    ASSERT_FALSE(pay.isNull());
    pointer.clickAt(pay);
    // An order that is no longer pending may have ended either way. The chip proves the purchase:
    // 500 coins at the start plus the 680 of the fourth card make 1180.
    ASSERT_TRUE(test::waitUntil([&] { return !coins->orderPending(); },
                                std::chrono::milliseconds(kPaymentMs)));
    ASSERT_TRUE(test::waitUntil([&] { return page->topBar()->coinChip()->amountText() == "1180"; }))
        << "500 and 680 bought";
    keep("45-coins-bought");
    coins->close();

    // The records, after some energy was bought with coins.
    for (int amount : {60, 120, 30}) {
        // A fresh flag for each order makes the loop wait for one to end before the next is
        // created. Either callback ends the wait.
        bool done = false;
        service()->createOrder(
            "token_exchange", amount, "", "", [&] { done = true; },
            [&](int, const QString&) { done = true; });
        ASSERT_TRUE(test::waitUntil([&] { return done; }));
    }
    // The user reaches the records from the membership page, over which they open.
    auto* membership = new MembershipWindow(*service(), 0, &shown.window);
    membership->setGeometry(page->geometry());
    membership->show();
    membership->raise();
    // Both conditions count: the content may be on show while a refresh is still running.
    ASSERT_TRUE(test::waitUntil([&] {
        return membership->pageState() == MembershipWindow::Content && !membership->isRefreshing();
    }));
    auto* recordsButton = membership->findChild<MembershipConsumeRecordButton*>();
    ASSERT_TRUE(recordsButton);
    ASSERT_TRUE(pointer.click(recordsButton));
    ConsumeRecordDialog* records = nullptr;
    // The dialog is looked up anew on each pass, because it may not exist right after the click;
    // the last result stays in the outer variable for the steps below.
    ASSERT_TRUE(test::waitUntil([&] {
        records = membership->findChild<ConsumeRecordDialog*>();
        return records && records->isVisible();
    }));
    test::runEventsFor(std::chrono::milliseconds(600));
    const QImage charges = keep("46-records-charges");
    const auto* recordsPanel = records->findChild<QWidget*>(QStringLiteral("consumeRecordPanel"));
    ASSERT_TRUE(recordsPanel);
    // The sampled part lies where the panel covers the monthly card, so a card painted over the
    // dialog would show its own colours there.
    expectPanelOver(charges, panelOverMonthlyCard(recordsPanel, membership), QColor(255, 250, 242),
                    0.90);
    records->switchTab(1);
    test::runEventsFor(std::chrono::milliseconds(600));
    keep("47-records-consumption");
    records->close();
    // The membership page and then the chat page are deleted before the logout, so neither is
    // there when the session ends. A deleted child leaves its parent's list, so the window does
    // not delete it a second time.
    delete membership;

    delete page;
    UserSession::instance().logout();
}

TEST(TourOfCommerce, TheServersReminderAndUpdateReachTheRoomOfTheProgram)
{
    ASSERT_TRUE(RealPointer::available());
    test::LocalServer server;
    test::startProgramSession(QStringLiteral("d-commerce-room"));
    ASSERT_TRUE(test::signIn(server).first);
    // Read after the sign-in; the server's controls below use it to address this user.
    const QString user = UserSession::instance().userId();
    refreshPrivileges();

    nexo::qz::common::ChatRoomInfo room;
    room.set_agent_id(kLin.toStdString());
    lumiaro::MainWindowManager& navigator = test::programWindows();
    navigator.openChatRoomWindow(room);
    ASSERT_TRUE(test::waitUntil([&] { return navigator.chatPage() != nullptr; }));
    auto* page = qobject_cast<lumiaro::ChatMainPage*>(navigator.chatPage());
    ASSERT_TRUE(page);
    // The pushes below travel to the program over its connection, so the socket has to be there
    // before the first is sent.
    server.waitForSocket("main");
    EXPECT_EQ(page->topBar()->coinChip()->amountText(), "500");

    // Reminder 1: the energy has run out.
    server.control("energy_reminder", {{"user", user}, {"content", "能量不足，快去充能吧"}});
    EnergyLimitPopupWidget* prompt = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        prompt = page->findChild<EnergyLimitPopupWidget*>();
        return prompt && prompt->isVisible();
    }));
    EXPECT_EQ(prompt->textLabel()->text(), "能量不足，快去充能吧");
    // The prompt has to cover the whole page, not just its own text.
    EXPECT_EQ(prompt->geometry(), page->rect());

    // Push 5: the wallet changed elsewhere, and the chips follow.
    server.control("set_wallet", {{"user", user}, {"coins", 900}, {"tokens", 15}});
    server.control("commerce_update", {{"user", user}});
    ASSERT_TRUE(test::waitUntil([&] { return page->topBar()->coinChip()->amountText() == "900"; }));
    // Not waited for separately: once the coins read 900, the same update must have brought the
    // energy to 15.
    EXPECT_EQ(page->topBar()->tokenChip()->amountText(), "15");

    navigator.shutdown();
    UserSession::instance().logout();
}
