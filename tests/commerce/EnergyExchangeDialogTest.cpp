/*
 * Drives the energy exchange dialog as a user would, with key presses and clicks, against a
 * signed-in session on the test server. Apart from the chip and geometry cases, each test starts
 * from openReady(), which returns once goods and balance have arrived, then reads widgets by
 * object name and compares them with the server's wallet or its recorded requests. All dialogs
 * share one commerce service, so coin data and cached goods carry over from one dialog to the next
 * unless a test clears them. The geometry case needs neither server nor window.
 */
#include "CaseCommerce.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/EnergyExchangeDialog.h"
#include "commerce/views/EnergyExchangeOpener.h"
#include "commerce/views/MembershipTokenChip.h"
#include "proto/commerce_proxy.pb.h"
#include "sdk/pharox/EventIds.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/text/MappedImageTextWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace nexo::qz;

namespace {

// The name must belong to a label inside the dialog, because the lookup result is used directly.
QString labelText(const QWidget* dialog, const char* name)
{
    return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text();
}

class EnergyExchange : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        host.setGeometry(0, 0, 1600, 900);
        host.show();
        // isVisible() is true only while the window itself is shown, so the readiness checks below
        // depend on a shown host.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }

    // The commerce service is shared between cases, so a balance left in it would reach the next
    // dialog before the server had answered.
    void TearDown() override { test::caseCommerce().clearPrivilegeInfos(); }

    /// Opens the dialog over the host and waits until it shows the server's goods and balance.
    EnergyExchangeDialog* openReady()
    {
        EnergyExchangeDialog* dialog = showEnergyExchangeDialog(test::caseCommerce(), &host, 2, 8);
        EXPECT_TRUE(dialog);
        EXPECT_TRUE(test::waitUntil([&] { return ready(dialog); }));
        return dialog;
    }

    // Ready means that the exchange section is drawn, no cover lies over it and the balance is no
    // longer "0". An account without coins would therefore never count as ready.
    static bool ready(EnergyExchangeDialog* dialog)
    {
        return dialog->findChild<QWidget*>("exchangeSection")->isVisible()
               && !dialog->findChild<QWidget*>("busyOverlay")->isVisible()
               && labelText(dialog, "balanceNumber") != u"0";
    }

    static QTextEdit* edit(EnergyExchangeDialog* dialog)
    {
        return dialog->findChild<QTextEdit*>("payAmountEdit");
    }

    // The exchange button is a QLabel that carries its disabled state in a dynamic property, so
    // isEnabled() would not tell it. An unset property reads as false, that is, as enabled.
    static bool exchangeDisabled(EnergyExchangeDialog* dialog)
    {
        return dialog->findChild<QLabel*>("exchangeButton")->property("_disabled").toBool();
    }

    /// Presses the exchange button and answers the confirmation.
    void exchange(EnergyExchangeDialog* dialog)
    {
        // The label reacts to the press alone. The confirmation is looked up straight afterwards
        // without waiting, so it has to be created within the press.
        QTest::mousePress(dialog->findChild<QLabel*>("exchangeButton"), Qt::LeftButton);
        ConfirmDialog* confirm = host.findChild<ConfirmDialog*>();
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails at its
        // own wait for the outcome.
        ASSERT_TRUE(confirm && confirm->isVisible());
        QTest::mouseClick(confirm->findChild<QWidget*>("confirmBtn"), Qt::LeftButton);
    }

    // Asks the server for its own record of the user, which makes it independent of whatever
    // balance the client has cached.
    QJsonObject wallet() { return server.control("wallet", {{"user", userId()}}); }

    QWidget host;
};

}

TEST_F(EnergyExchange, ExchangingTakesTheCoinsOnTheServerAndInTheDialogAlsoInANewSession)
{
    EnergyExchangeDialog* dialog = openReady();
    EXPECT_EQ(labelText(dialog, "balanceNumber"), "500");
    QStringList rules;
    for (const QLabel* label : dialog->findChild<QWidget*>("ruleFrame")->findChildren<QLabel*>())
        rules << label->text();
    EXPECT_TRUE(rules.contains("1 能量 / 条")) << rules.join('|').toStdString();
    EXPECT_TRUE(rules.contains("20 能量 / 10 分钟")) << rules.join('|').toStdString();

    EXPECT_TRUE(exchangeDisabled(dialog));
    QTest::keyClicks(edit(dialog), "120");
    EXPECT_EQ(labelText(dialog, "energyAmount"), "120");
    EXPECT_FALSE(exchangeDisabled(dialog));
    exchange(dialog);

    // 500 coins less the 120 ordered leaves 380. Once the dialog shows this the order has been
    // answered and the new balance fetched, so the checks that follow need no wait of their own.
    ASSERT_TRUE(test::waitUntil([&] { return labelText(dialog, "balanceNumber") == u"380"; }));
    EXPECT_EQ(wallet()["coins"].toInt(), 380);
    EXPECT_EQ(wallet()["tokens"].toInt(), 320);
    EXPECT_EQ(test::caseCommerce().privilegeInfos().coinBalance, 380);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "兑换成功");
    EXPECT_TRUE(edit(dialog)->toPlainText().isEmpty());
    EXPECT_EQ(labelText(dialog, "energyAmount"), "0");
    EXPECT_TRUE(exchangeDisabled(dialog));
    // A single confirmation must send a single order, whose num is the typed coin count.
    const auto order = server.record("CreateOrder");
    ASSERT_EQ(order.size(), 1);
    const auto request = order[0].as<e_commerce_proxy::CreateOrderReq>();
    EXPECT_EQ(request.order_info().num(), 120);

    // The old dialog has to go first, since opening another while it is visible would hand back
    // the same one.
    delete dialog;
    signOut();
    // With the cached coins gone, the 380 shown after the next sign-in can only have come from the
    // server.
    test::caseCommerce().clearPrivilegeInfos();
    signIn();
    dialog = openReady();
    EXPECT_EQ(labelText(dialog, "balanceNumber"), "380");
}

TEST_F(EnergyExchange, TheAmountKeepsItsDigitsAndNeverPassesTheBalance)
{
    EnergyExchangeDialog* dialog = openReady();
    // Leading zeros and other characters are dropped and what remains is capped at the balance of
    // 500, so "000120" becomes 120, "1a2b" becomes 12 and a twelve-digit number becomes 500. A
    // lone "0" stays, and an empty field stays empty instead of turning into "0".
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {"000120", "120"}, {"1a2b", "12"}, {"123456789012", "500"},
        {"600", "500"},    {"0", "0"},     {"", ""},
    };
    for (const auto& [typed, shown] : cases) {
        edit(dialog)->setPlainText(typed);
        EXPECT_EQ(edit(dialog)->toPlainText(), shown) << typed.toStdString();
        // An empty text converts to 0, so the cleared field must count as zero coins.
        EXPECT_EQ(dialog->exchangeCount(), shown.toInt()) << typed.toStdString();
    }
    // Below the goods' least amount of 10 the exchange stays off.
    edit(dialog)->setPlainText("9");
    EXPECT_TRUE(exchangeDisabled(dialog));
    edit(dialog)->setPlainText("10");
    EXPECT_FALSE(exchangeDisabled(dialog));

    // Typed keys take another way in than setPlainText(), so a letter and Return are tried as
    // well; neither may change the amount or add a line.
    edit(dialog)->setFocus();
    QTest::keyClick(edit(dialog), Qt::Key_X);
    QTest::keyClick(edit(dialog), Qt::Key_Return);
    EXPECT_EQ(edit(dialog)->toPlainText(), "10");

    // The quick amounts above the balance are off; "全部" takes the whole balance.
    dialog->setCoinBalance(100);
    // A lower balance leaves an amount alone as long as it still fits: 10 is within 100.
    EXPECT_EQ(edit(dialog)->toPlainText(), "10");
    QStringList enabled;
    QPushButton* all = nullptr;
    for (QPushButton* button :
         dialog->findChild<QWidget*>("quickSelectBar")->findChildren<QPushButton*>()) {
        if (button->isEnabled())
            enabled << button->text();
        if (button->text() == u"全部")
            all = button;
    }
    // Of the fixed amounts only 60 fits into a balance of 100.
    EXPECT_EQ(enabled, QStringList({"60", "全部"}));
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_EQ(edit(dialog)->toPlainText(), "100");
    dialog->setCoinBalance(40);
    // The selected 100 no longer fits into 40 coins, so the amount is pulled down to the new
    // balance.
    EXPECT_EQ(edit(dialog)->toPlainText(), "40");
}

TEST_F(EnergyExchange, ARefusedOrderSaysSoAndKeepsTheSelection)
{
    EnergyExchangeDialog* dialog = openReady();
    QTest::keyClicks(edit(dialog), "120");
    // The prepared answer serves one call and must be in place before the confirmation sends the
    // order. It replaces the server's own handling, which is why the wallet still holds 500 at the
    // end.
    answerNext("CreateOrder", e_commerce_proxy::CreateOrderRsp(), 5001);
    exchange(dialog);

    // Waits for this very text, because a toast with another message must not end the wait.
    ASSERT_TRUE(test::waitUntil([&] {
        return ToastWidget::current() && ToastWidget::current()->text() == u"兑换失败，请稍后再试";
    }));
    EXPECT_EQ(edit(dialog)->toPlainText(), "120");
    EXPECT_EQ(labelText(dialog, "energyAmount"), "120");
    EXPECT_FALSE(exchangeDisabled(dialog));
    EXPECT_TRUE(dialog->isVisible());
    // A loading widget left visible would keep covering the host after the refusal.
    for (const LoadingWidget* loading : host.findChildren<LoadingWidget*>())
        EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(wallet()["coins"].toInt(), 500);
}

TEST_F(EnergyExchange, LargeWalletsAndRatesAreShownWhole)
{
    e_commerce_proxy::GetGoodsRsp goods;
    auto* entry = goods.add_goods();
    entry->mutable_base()->set_goods_id("token_exchange");
    entry->mutable_base()->set_goods_type(common::GOODS_TYPE_ASSET_TOKEN);
    // A rate of 3 makes the energy exceed 32 bits while the coins still fit, so the two limits can
    // be told apart.
    entry->mutable_token()->mutable_exchange_info()->set_exchange_ratio(3);
    answerNext("GetGoods", goods);
    EnergyExchangeDialog* dialog = openReady();

    dialog->setCoinBalance(5'000'000'000);
    // Five billion coins are capped at 2147483647, the largest 32-bit signed integer, instead of
    // wrapping to some other number.
    EXPECT_EQ(labelText(dialog, "balanceNumber"), "2147483647");
    edit(dialog)->setPlainText("9999999999");
    EXPECT_EQ(edit(dialog)->toPlainText(), "2147483647");
    // 2147483647 coins at rate 3 give 6442450941, so the product has to be computed in 64 bits.
    EXPECT_EQ(labelText(dialog, "energyAmount"), "6442450941");
    EXPECT_TRUE(dialog->findChild<MappedImageTextWidget*>()->text().endsWith("x 6442450941"));
}

TEST_F(EnergyExchange, ACachedPageRefreshesUnderACoverAndAFailedRefreshOffersARetry)
{
    // Opening and dropping one dialog fills the cache that the next one draws from.
    delete openReady();

    EnergyExchangeDialog* dialog = showEnergyExchangeDialog(test::caseCommerce(), &host, 2, 8);
    auto* cover = dialog->findChild<QWidget*>("busyOverlay");
    // Nothing has been waited for yet, so the visible section can only come from the cache, while
    // the cover shows that the refresh is still running.
    EXPECT_TRUE(dialog->findChild<QWidget*>("exchangeSection")->isVisible());
    EXPECT_TRUE(cover->isVisible());
    // The cover swallows the press and answers with a toast, so stale goods cannot be ordered.
    QTest::mousePress(cover, Qt::LeftButton);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "数据更新中，请稍后再试");
    ASSERT_TRUE(test::waitUntil([&] { return ready(dialog); }));
    delete dialog;

    // The cache is drawn, then the refused refresh takes its place.
    answerNext("GetGoods", e_commerce_proxy::GetGoodsRsp(), -4100003);
    dialog = showEnergyExchangeDialog(test::caseCommerce(), &host, 2, 8);
    EXPECT_TRUE(dialog->findChild<QWidget*>("exchangeSection")->isVisible());
    auto* state = dialog->findChild<LoadStateWidget*>();
    ASSERT_TRUE(test::waitUntil([&] { return state->state() == LoadStateWidget::State::Failed; }));
    EXPECT_FALSE(dialog->findChild<QWidget*>("exchangeSection")->isVisible());
    // The cover has to go along with the failed refresh, or it would lie in the way of the retry.
    EXPECT_FALSE(dialog->findChild<QWidget*>("busyOverlay")->isVisible());

    // The refusal was used up by the first fetch, so the retry gets the server's normal goods and
    // ends in a ready page.
    emit state->retryClicked();
    EXPECT_EQ(state->state(), LoadStateWidget::State::Loading);
    EXPECT_TRUE(test::waitUntil([&] { return ready(dialog); }));
}

TEST_F(EnergyExchange, OneVisibleDialogAndAConfirmationOutlivingItOrdersNothing)
{
    EnergyExchangeDialog* dialog = openReady();
    // A visible dialog is handed back as it is, even when the other arguments differ. Only a
    // hidden one is passed over in favour of a new dialog.
    EXPECT_EQ(showEnergyExchangeDialog(test::caseCommerce(), &host, 0, 0), dialog);
    dialog->hide();
    EnergyExchangeDialog* second = showEnergyExchangeDialog(test::caseCommerce(), &host, 0, 0);
    EXPECT_NE(second, dialog);
    delete dialog;
    ASSERT_TRUE(test::waitUntil([&] { return ready(second); }));

    QTest::keyClicks(edit(second), "60");
    QTest::mousePress(second->findChild<QLabel*>("exchangeButton"), Qt::LeftButton);
    // A second press while the confirmation shows opens no other.
    QTest::mousePress(second->findChild<QLabel*>("exchangeButton"), Qt::LeftButton);
    EXPECT_EQ(host.findChildren<ConfirmDialog*>().size(), 1);
    // The confirmation is a child of the host and not of the dialog, so it survives the deletion
    // below; the QPointer would turn null if it did not.
    QPointer<ConfirmDialog> confirm = host.findChild<ConfirmDialog*>();
    delete second;
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm->findChild<QWidget*>("confirmBtn"), Qt::LeftButton);
    // An order that must not happen gives no event to wait for, so the loop runs for a fixed time
    // before the record is checked.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(server.record("CreateOrder").isEmpty());
    EXPECT_EQ(wallet()["coins"].toInt(), 500);
}

TEST_F(EnergyExchange, TheEnergyChipOpensTheExchangeOverItsPage)
{
    // As a local the chip is destroyed before the host member, so the host never tries to delete
    // it as its child.
    MembershipTokenChip chip(test::caseCommerce(), &host, 2, 0, int(PageId::BotChatPage), &host);
    chip.setGeometry(100, 100, 173, 40);
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton);
    auto* dialog = host.findChild<EnergyExchangeDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    // QTest delivers the click to the chip itself even with the dialog lying over it, and the open
    // dialog must be reused.
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_EQ(host.findChildren<EnergyExchangeDialog*>().size(), 1);
}

TEST(EnergyExchangeGeometry, ThePanelKeepsItsRatioAndItsLeastSize)
{
    // The panel is 1330 by 830 at scale 1 and never below half of that. It stays centred, so 1920
    // wide gives x = (1920 - 1330) / 2 = 295. A dialog of 600 by 300 is smaller than the least
    // panel, which then sticks out evenly with negative offsets: (600 - 665) / 2 truncates to -32.
    // Stretching only one side leaves the scale at 1.
    const struct {
        QSize dialog;
        QRect panel;
        double scale;
    } cases[] = {
        {{1920, 1080}, {295, 125, 1330, 830}, 1.0}, {{800, 500}, {67, 42, 665, 415}, 0.5},
        {{600, 300}, {-32, -57, 665, 415}, 0.5},    {{3000, 1080}, {835, 125, 1330, 830}, 1.0},
        {{1920, 2000}, {295, 585, 1330, 830}, 1.0},
    };
    for (const auto& [dialog, panel, scale] : cases) {
        const auto geometry = EnergyExchangeDialog::panelGeometry(dialog);
        EXPECT_EQ(geometry.rect, panel) << dialog.width() << "x" << dialog.height();
        EXPECT_DOUBLE_EQ(geometry.scale, scale);
    }
}
