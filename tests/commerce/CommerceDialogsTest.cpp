/*
 * Drives the coin purchase dialog, the energy prompt and the balance widget as a user would, with
 * clicks on their real buttons. The dialogs talk to the test server through the case's
 * CommerceService, and a cash order goes on to the cashier bridge that the fixture installs. Held,
 * replaced or refused answers let the cases look at a dialog while a request is still open. Toast
 * texts tell which way a refused or finished purchase went, and wallet balances are read back from
 * the server.
 */
#include "CaseCommerce.h"
#include "support/BuildFolders.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/BalanceWidget.h"
#include "commerce/views/CoinPurchaseDialog.h"
#include "commerce/views/CommerceDialogs.h"
#include "commerce/views/EnergyExchangeDialog.h"
#include "commerce/views/EnergyLimitPopupController.h"
#include "commerce/views/EnergyLimitPopupWidget.h"
#include "commerce/views/MembershipCoinPurchaseCard.h"
#include "commerce/views/pay/KassoPayBridge.h"
#include "net/UserSession.h"
#include "proto/commerce_proxy.pb.h"
#include "proto/e_common.pb.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kPatienceMs = 10000;
// An order has to pass through the cashier before it settles, so it gets far more time than a
// plain answer.
constexpr int kPaymentMs = 90000;
constexpr QSize kDesignWindow{1920, 1080};

CommerceService* service()
{
    return &test::caseCommerce();
}

// Empty when no toast is up, so a comparison fails cleanly and does not dereference null.
QString toastText()
{
    return ToastWidget::current() ? ToastWidget::current()->text() : QString();
}

class CommerceDialogs : public WithServer {
protected:
    CommerceDialogs()
    {
        // Lets Qt look for loadable libraries in the build's bin folder as well.
        QCoreApplication::addLibraryPath(
            QString::fromStdString((test::buildFolder() / "bin").string()));
        // The case's service starts without a payment, so cash orders would fail until this is
        // installed.
        service()->setCashPayStarter(kassoPayStarter(test::caseKassoPay()));
        host.resize(kDesignWindow);
        host.show();
    }

    // Returns the dialog only if exactly one exists. Null means none or several, so asserting on
    // the result also proves that no second dialog was opened.
    CoinPurchaseDialog* openCoins()
    {
        showCoinPurchaseDialog(*service(), &host, 0, 0, true);
        const auto dialogs = host.findChildren<CoinPurchaseDialog*>();
        return dialogs.size() == 1 ? dialogs.first() : nullptr;
    }

    // Asks the server for the wallet, so it shows the true balance even when the service's copy is
    // out of date.
    int coins() { return server.control("wallet", {{"user", userId()}})["coins"].toInt(); }

    QWidget host;
};

}

TEST_F(CommerceDialogs, TheCoinPageShowsNinePacksTwoRowsAtATimeAndDrawsFromTheCacheNextTime)
{
    signIn();
    CoinPurchaseDialog* dialog = openCoins();
    ASSERT_TRUE(dialog);
    // Checked before the event loop has run again, so the answer cannot have been drawn yet.
    EXPECT_EQ(dialog->loadState()->state(), LoadStateWidget::State::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->cards().size() == 9; }, kPatienceMs));
    EXPECT_EQ(dialog->panel()->size(), QSize(1330, 830));
    EXPECT_TRUE(dialog->noticeBar()->isVisible());
    const MembershipCoinPurchaseCard* last = dialog->cards().last();
    // Four cards fill a row, so the card at index 8 falls in row 8 / 4 = 2, column 0. Rows follow
    // each other without a gap, hence exactly twice the card's height.
    EXPECT_EQ(last->pos(), QPoint(0, 2 * last->height())) << "the ninth alone in the third row";
    EXPECT_EQ(dialog->scrollArea()->height(), 2 * last->height());
    EXPECT_TRUE(dialog->scrollArea()->verticalScrollBar()->isVisible());
    EXPECT_EQ(dialog->cards().first()->buyButton()->text(), "¥6");

    // Another opening raises this one.
    EXPECT_EQ(openCoins(), dialog);
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    // The closed dialog goes away only once events run. Without this wait the next opening could
    // find the old one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.findChildren<CoinPurchaseDialog*>().isEmpty(); },
                                kPatienceMs));

    // Keeps the second answer back, so that what the dialog shows meanwhile can only come from the
    // cache.
    holdNext("GetGoods");
    CoinPurchaseDialog* again = openCoins();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->cards().size(), 9) << "from the cache";
    EXPECT_TRUE(again->busyOverlay()->isVisible());
    // The count includes the first opening's request. Releasing only after the second has arrived
    // makes sure that there is an answer to let go.
    server.waitFor("GetGoods", 2);
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !again->busyOverlay()->isVisible(); }, kPatienceMs));
    EXPECT_EQ(again->cards().size(), 9);
}

TEST_F(CommerceDialogs, AFailedFetchOffersARetryThatNeverUsesTheCacheAgain)
{
    signIn();
    // The next GetGoods gets an empty answer with code 5001; the one after it is served normally.
    answerNext("GetGoods", nexo::qz::e_commerce_proxy::GetGoodsRsp(), 5001);
    CoinPurchaseDialog* dialog = openCoins();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->loadState()->state() == LoadStateWidget::State::Failed; },
        kPatienceMs));
    EXPECT_TRUE(dialog->cards().isEmpty());
    // Emits what the retry button would emit, without having to find the button.
    emit dialog->loadState()->retryClicked();
    // The retry is back to loading at once and stays without cards until the server answers.
    EXPECT_EQ(dialog->loadState()->state(), LoadStateWidget::State::Loading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->cards().size() == 9; }, kPatienceMs));
}

TEST_F(CommerceDialogs, ABuyPlacesOneOrderAtATimeAndAPaidOneRaisesTheBalance)
{
    signIn();
    server.control("cashier_mode", {{"mode", "close"}, {"delay_ms", 300}});
    CoinPurchaseDialog* dialog = openCoins();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->cards().size() == 9; }, kPatienceMs));
    // Forgets the requests made so far, so that the count of CreateOrder below belongs to the
    // clicks alone.
    server.clearRecord();
    QTest::mouseClick(dialog->cards()[0]->buyButton(), Qt::LeftButton);
    // Falls while the first order is still pending and must be ignored, on another card too.
    QTest::mouseClick(dialog->cards()[1]->buyButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->orderPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->orderPending(); }, kPaymentMs));
    EXPECT_EQ(server.record("CreateOrder").size(), 1);
    EXPECT_NE(toastText(), "购买失败，请稍后再试") << "a closed cashier is the user's choice";

    server.control("cashier_mode", {{"mode", "succeed"}, {"delay_ms", 300}});
    // Attached before the click, because the balance update may arrive before or after the order
    // is reported as done.
    QSignalSpy updated(service(), &CommerceService::privilegeInfosUpdated);
    QTest::mouseClick(dialog->cards()[0]->buyButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->orderPending(); }, kPaymentMs));
    EXPECT_EQ(toastText(), "充值成功");
    // The demo user's 500 coins and the 60 of the first pack.
    EXPECT_EQ(coins(), 560);
    // The paid order makes the service fetch again on its own; the case asks for nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !updated.isEmpty(); }, kPatienceMs));
    EXPECT_EQ(service()->privilegeInfos().coinBalance, 560);
    EXPECT_TRUE(dialog->isVisible()) << "it stays open";
}

TEST_F(CommerceDialogs, APanelKeepsItsLeastSizeCentredAndOverflowsASmallWindow)
{
    signIn();
    // The least size is half of the 1330 x 830 panel. In 800 x 500 the margins are (800 - 665) / 2
    // = 67 and (500 - 415) / 2 = 42. In 600 x 360 the same sums give -32 and -27, so the panel
    // sticks out evenly on both sides.
    const struct {
        QSize window;
        QRect panel;
    } cases[] = {
        {{800, 500}, {67, 42, 665, 415}},
        {{600, 360}, {-32, -27, 665, 415}},
    };
    for (const auto& [window, panel] : cases) {
        host.resize(window);
        CoinPurchaseDialog* dialog = openCoins();
        ASSERT_TRUE(dialog) << window.width() << "x" << window.height();
        // The dialog itself covers the window exactly; only the panel inside it may overflow.
        EXPECT_EQ(dialog->size(), window);
        EXPECT_EQ(dialog->panel()->geometry(), panel) << window.width() << "x" << window.height();
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // The next round must open a new dialog for its own window size, so the old one has to be
        // gone first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return host.findChildren<CoinPurchaseDialog*>().isEmpty(); }, kPatienceMs));
    }
}

TEST_F(CommerceDialogs, ClosedPurchasesOpenNothingAndMinorsAreRefused)
{
    signIn();
    // The last argument says whether purchases are open. False ends in a toast before any dialog
    // is made.
    showCoinPurchaseDialog(*service(), &host, 2, 7, false);
    EXPECT_EQ(toastText(), "内部测试中，暂不开放充值功能");
    EXPECT_TRUE(host.findChildren<CoinPurchaseDialog*>().isEmpty());

    UserSession::UserInfo info = UserSession::instance().userInfo();
    info.set_is_teenager(true);
    bool saved = false;
    // The flag has to be saved before the next opening, which reads the session's user.
    UserSession::instance().submitUserInfo(info, [&] { saved = true; }, [](int, const QString&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved; }, kPatienceMs));
    // Purchases are open in this call, so the refusal can only come from the minor's flag.
    showCoinPurchaseDialog(*service(), &host, 0, 0, true);
    EXPECT_EQ(toastText(), "未成年人模式下暂不支持充值付费");
    EXPECT_TRUE(host.findChildren<CoinPurchaseDialog*>().isEmpty());
}

TEST_F(CommerceDialogs, TheEnergyPromptCoversThePageAndIsReusedForTheNextRequest)
{
    signIn();
    EnergyLimitPopupController controller(*service(), &host);
    // The first field becomes the prompt's text, the second names an icon and the last is the
    // scene of the consumption.
    controller.onEnergyLimitPopupRequested({QStringLiteral("能量不足"), {}, {}, 1});
    EnergyLimitPopupWidget* popup = controller.popup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->geometry(), host.rect());
    const QRect box = popup->container()->geometry();
    // In the 1920 x 1080 host the 506 x 80 box stands at (707, 500).
    EXPECT_EQ(box.left(), (host.width() - box.width()) / 2);
    EXPECT_EQ(box.top(), (host.height() - box.height()) / 2);
    EXPECT_EQ(box.size(), QSize(506, 80));

    controller.onEnergyLimitPopupRequested({QStringLiteral("再来一次"), {}, {}, 3});
    EXPECT_EQ(controller.popup(), popup);
    EXPECT_EQ(popup->textLabel()->text(), "再来一次");
    EXPECT_EQ(popup->consumeScene(), 3);
    EXPECT_EQ(host.findChildren<EnergyLimitPopupWidget*>().size(), 1);

    host.resize(1280, 720);
    // The prompt follows its host's size without a new request.
    EXPECT_EQ(popup->geometry(), host.rect());
    // 506 * 1280 / 1920 is 337.3, cut to 337.
    EXPECT_EQ(popup->capsule()->width(), 337) << "506 design pixels at 1280 / 1920";

    // The icon keeps the prompt; a press beside it dismisses the prompt.
    QTest::mouseClick(popup->iconLabel(), Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    // A point in the corner, outside the box but still on the prompt, which covers the whole page.
    QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(CommerceDialogs, TheRechargeButtonGoesWhereTheCachedMembershipSends)
{
    signIn();
    EnergyLimitPopupController controller(*service(), &host);
    const EnergyLimitPopupData data{QStringLiteral("能量不足"), {}, {}, 1};

    // Nothing cached: treated as a non-member, and the cache is filled for next time.
    service()->clearPrivilegeInfos();
    controller.onEnergyLimitPopupRequested(data);
    // The pointer is kept across showings, which works because the prompt and its button are
    // reused.
    QPushButton* button = controller.popup()->rechargeButton();
    server.clearRecord();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(controller.popup()->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(toastText(), "内部测试中，暂不开放充值功能");
    // The click itself started this fetch; the case does not ask for one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service()->hasPrivilegeInfos(); }, kPatienceMs));

    // A second click before the next showing does nothing.
    emit controller.popup()->rechargeClicked();
    // The signal was emitted by hand because a disabled button takes no click.
    EXPECT_TRUE(host.findChildren<CoinPurchaseDialog*>().isEmpty());

    // The next showing enables the button again.
    controller.onEnergyLimitPopupRequested(data);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(CommerceDialogs, AMemberWithCoinsIsSentToTheExchangeAndOneWithoutToTheClosedTopUp)
{
    signIn();
    QWidget page(&host);
    page.setGeometry(host.rect());
    page.show();
    EnergyLimitPopupController controller(*service(), &page);
    const EnergyLimitPopupData data{QStringLiteral("能量不足"), {}, {}, 1};
    // Gives the user a membership and the stated coins, and brings that state into the service
    // before the click. The order matters: the button decides by the cached state and not by the
    // server's.
    const auto recharge = [&](qint64 coins) {
        server.control("set_wallet", {{"user", userId()}, {"coins", coins}, {"vip_days", 30}});
        bool done = false;
        service()->fetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { done = true; },
                                       [&](int, const QString&) { done = true; });
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs)); }();
        // Each round shows the prompt anew, which also enables the button that the last click
        // disabled.
        controller.onEnergyLimitPopupRequested(data);
        QTest::mouseClick(controller.popup()->rechargeButton(), Qt::LeftButton);
    };

    recharge(0);
    // Rules out the non-member path, which ends in the same toast.
    EXPECT_TRUE(service()->privilegeInfos().isVip);
    EXPECT_EQ(toastText(), "内部测试中，暂不开放充值功能");
    EXPECT_TRUE(host.findChildren<EnergyExchangeDialog*>().isEmpty());
    EXPECT_TRUE(host.findChildren<CoinPurchaseDialog*>().isEmpty());

    // The exchange opens over the page's window, not over the page.
    recharge(1);
    // The controller was given page, a child of host, so the dialog's parent tells the two apart.
    const auto dialogs = host.findChildren<EnergyExchangeDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->parentWidget(), &host);
    EXPECT_EQ(dialogs.first()->scene(), EnergyLimitPopupController::kScene);
    EXPECT_EQ(dialogs.first()->fromId(), EnergyLimitPopupController::kFromId);
}

TEST_F(CommerceDialogs, ARemoteIconReplacesTheLocalOneOnlyWhenItIsSharpEnough)
{
    QTemporaryDir folder;
    const QString small = folder.filePath("small.png");
    const QString large = folder.filePath("large.png");
    // One picture below the label's size and one well above it, in plain colours that a single
    // pixel can identify.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    picture.save(small);
    picture = QImage(300, 300, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picture.save(large);

    EnergyLimitPopupController controller(*service(), &host);
    controller.onEnergyLimitPopupRequested({QStringLiteral("能量不足"), {}, {}, 1});
    QLabel* icon = controller.popup()->iconLabel();
    // Taken before any remote icon is requested, as the reference for the fallback.
    const QImage local = icon->pixmap().toImage();
    ASSERT_FALSE(local.isNull());

    testing_support::LogCapture log;
    controller.onEnergyLimitPopupRequested({QStringLiteral("能量不足"), small, {}, 1});
    // A rejected icon changes nothing on screen, so the log line is the only sign that it has been
    // judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count("保留本地兜底图") == 1; }, kPatienceMs));
    EXPECT_EQ(icon->pixmap().toImage(), local) << "40 x 40 is smaller than the label";

    controller.onEnergyLimitPopupRequested({QStringLiteral("能量不足"), large, {}, 1});
    // The blue pixel shows that the large picture has been loaded and drawn.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return icon->pixmap().toImage().pixelColor(5, 5) == QColor(Qt::blue); },
        kPatienceMs));
    // The scale is the smaller of 80 / 300 and 75 / 300, which is 0.25, and 300 * 0.25 = 75.
    EXPECT_EQ(icon->pixmap().size(), QSize(75, 75)) << "fitted into 80 x 75, square kept";
}

TEST(BalanceWidget, AReleaseOfAnyButtonOnABoxReportsIt)
{
    BalanceWidget widget;
    widget.show();
    QSignalSpy energy(&widget, &BalanceWidget::energyBottlesClicked);
    QSignalSpy coins(&widget, &BalanceWidget::coinsClicked);
    QTest::mousePress(widget.energyBox(), Qt::LeftButton);
    EXPECT_EQ(energy.size(), 0) << "a press alone";
    QTest::mouseRelease(widget.energyBox(), Qt::LeftButton);
    // The right button reports as well, which is why coins counts one below.
    QTest::mouseClick(widget.coinBox(), Qt::RightButton);
    // Five pixels beyond the energy box's right edge, between the two boxes; a click there must
    // add to neither count.
    const QPoint gap(widget.energyBox()->geometry().right() + 5, widget.height() / 2);
    QTest::mouseClick(&widget, Qt::LeftButton, {}, gap);
    EXPECT_EQ(energy.size(), 1);
    EXPECT_EQ(coins.size(), 1);
    EXPECT_EQ(widget.energyValue()->text(), "0");
    EXPECT_EQ(widget.coinValue()->text(), "0");
}
