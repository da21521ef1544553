/*
 * Checks the energy and coin chips, the bubbles they show on hover, and the popup and dialog they
 * lead to. The BalanceChips cases sign in to the test server and let the service fetch the
 * balances, which the chips then follow. The bubble and popup cases need no server: they fill a
 * widget by hand, lay it out against a window of the design size and compare exact pixels. Pointer
 * movement is simulated with events sent straight to the widgets, so hover does not depend on the
 * real cursor.
 */
#include "CaseCommerce.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/CoinHoverBubbleWidget.h"
#include "commerce/views/CoinPurchaseDialog.h"
#include "commerce/views/EnergyExchangeDialog.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipTokenChip.h"
#include "commerce/views/MembershipTokenDetailPopupWidget.h"
#include "commerce/views/MembershipTokenDetailRowWidget.h"
#include "commerce/views/TokenHoverBubbleWidget.h"
#include "ui/style/FontManager.h"
#include "ui/text/ClickableLabel.h"
#include "ui/toast/ToastWidget.h"

#include <QCursor>
#include <QDateTime>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kPatienceMs = 10000;
/// A window as wide as the design, so that design pixels are pixels.
constexpr QSize kDesignWindow{1920, 1080};
constexpr int kChatScene = 2;
constexpr int kChatFrom = 2;
constexpr int kChatPage = 7;

CommerceService* service()
{
    return &test::caseCommerce();
}

// sendEvent delivers the event before it returns, so a caller can check the hover result on the
// next line.
void enter(QWidget* widget)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

class BalanceChips : public WithServer {
protected:
    BalanceChips()
    {
        // The page takes the design size before any chip is made on it, and the real cursor is
        // parked in the screen's corner so that it does not hover over a chip by chance.
        page.resize(kDesignWindow);
        page.show();
        QCursor::setPos(0, 0);
    }

    // Blocks until the service has answered. Success and failure both end the wait, so a refused
    // fetch shows up in the balance checks that follow rather than as a timeout.
    void fetch()
    {
        bool done = false;
        service()->fetchPrivilegeInfos([&](const commerce::PrivilegeInfos&) { done = true; },
                                       [&](int, const QString&) { done = true; });
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs)); }();
    }

    // Parent of the chips and host of their popups. The chips are locals of the cases, so they are
    // destroyed first and leave their parent, and Qt does not delete them a second time.
    QWidget page;
};

// The expiry is in seconds since the epoch; zero stands for a batch that does not expire.
commerce::TokenBatch batch(qint64 balance, qint64 expireTime)
{
    return {balance, expireTime};
}

}

TEST_F(BalanceChips, ShowDashesUntilTheBalancesAreKnownAndThenFollowThem)
{
    signIn();
    // Must come before the chips are built, since a chip takes over whatever balances are known at
    // that moment.
    service()->clearPrivilegeInfos();
    MembershipTokenChip token(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    MembershipCoinChip coin(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    EXPECT_EQ(token.amountText(), "--");
    EXPECT_EQ(coin.amountText(), "--");
    EXPECT_EQ(token.badgeIconPath(), MembershipTokenChip::kBadgePath);

    fetch();
    // These are the balances a signed-in demo user starts with: 200 energy and 500 coins.
    EXPECT_EQ(token.amountText(), "200");
    EXPECT_EQ(coin.amountText(), "500");

    // Run out of energy, and hold more coins than any 32-bit count.
    server.control("set_wallet",
                   {{"user", userId()}, {"coins", qint64(5000000000LL)}, {"tokens", 0}});
    // The new wallet exists only on the server until this fetch brings it over; the chips then
    // change without being touched.
    fetch();
    EXPECT_EQ(token.amountText(), "0");
    EXPECT_EQ(token.badgeIconPath(), MembershipTokenChip::kWarnBadgePath);
    // Cut to 32 bits, 5000000000 would read 705032704.
    EXPECT_EQ(coin.amountText(), "5000000000");

    // A chip made now starts from what is known.
    MembershipCoinChip later(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    EXPECT_EQ(later.amountText(), "5000000000");
}

TEST_F(BalanceChips, TheBubbleHangsUnderTheChipWhileThePointerIsOnEitherOfThem)
{
    signIn();
    fetch();
    MembershipTokenChip chip(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    chip.setGeometry(600, 20, 173, 40);
    chip.updateScale();
    enter(&chip);
    auto* bubble = qobject_cast<TokenHoverBubbleWidget*>(chip.hoverBubble());
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->rowCount(), 1);
    EXPECT_EQ(bubble->amountLabels().first()->text(), "200");
    // The middle of the chip's bottom edge. The bubble is centred on it and starts 8 pixels lower.
    const QPoint under = chip.mapToGlobal(QPoint(chip.width() / 2, chip.height()));
    EXPECT_EQ(bubble->x() + bubble->width() / 2, under.x());
    EXPECT_EQ(bubble->y(), under.y() + 8);

    // Leaving for the bubble keeps it; leaving both hides it 80 ms later.
    leave(&chip);
    // Sent straight after the leave, so the bubble is entered before the 80 ms delay can run out.
    enter(bubble);
    // Until no hide waits for its delay, after which it must not come while over the bubble.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chip.hoverBubbleHidePending(); }, 1000));
    EXPECT_TRUE(bubble->isVisible());
    leave(bubble);
    // Waits up to a second for a hide that is due after 80 ms, which leaves room for a slow
    // machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bubble->isVisible(); }, 1000));

    // A left press hides it before the click; the bubble is kept for the next hover.
    enter(&chip);
    ASSERT_TRUE(bubble->isVisible());
    QTest::mouseClick(&chip, Qt::LeftButton);
    EXPECT_FALSE(bubble->isVisible());
    enter(&chip);
    // The same object comes back, so the pointer taken at the first hover stays valid throughout.
    EXPECT_EQ(chip.hoverBubble(), bubble);
}

TEST_F(BalanceChips, TheCoinChipOnlySaysThatTopUpIsClosed)
{
    signIn();
    fetch();
    MembershipCoinChip chip(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    chip.show();
    // The second click makes sure that a repeated click opens nothing either.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(&chip, Qt::LeftButton);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "内部测试中，暂不开放充值功能");
    EXPECT_TRUE(page.findChildren<CoinPurchaseDialog*>().isEmpty());
}

TEST_F(BalanceChips, TheEnergyChipOpensOneExchangeOverItsPageFromItsOwnScene)
{
    signIn();
    fetch();
    QWidget card(&page);
    // The popup host and the parent differ here on purpose: page is the host, card the parent.
    // Only then can the check below tell which of them the dialog was put on.
    MembershipTokenChip chip(*service(), &page, kChatScene, kChatFrom, kChatPage, &card);
    card.show();
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(&chip, Qt::LeftButton);
    // The dialog stands on the popup host, not on the chip's own parent.
    const auto dialogs = page.findChildren<EnergyExchangeDialog*>();
    // Two clicks, one dialog: the second click must not stack another on top.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first()->parentWidget(), &page);
    EXPECT_EQ(dialogs.first()->scene(), kChatScene);
    // The scene is the one handed to the chip, but the source id is the chip's own constant and
    // not kChatFrom.
    EXPECT_EQ(dialogs.first()->fromId(), MembershipTokenChip::kClickFromId);
}

TEST(TokenHoverBubble, ShowsTwoBatchesAtMostWithTheDetailsLink)
{
    QWidget window;
    window.resize(kDesignWindow);
    TokenHoverBubbleWidget bubble(&window);
    // Noon is far from either midnight, so a shift of a few hours could not change the printed
    // date.
    const qint64 day = QDateTime(QDate(2027, 3, 4), QTime(12, 0)).toSecsSinceEpoch();
    bubble.setContent({batch(30, day), batch(20, 0), batch(10, day)}, QStringLiteral("用于互动"));
    bubble.updateLayout(&window);
    // Three batches went in; the third is left out and can be reached through the details link.
    EXPECT_EQ(bubble.rowCount(), 2);
    EXPECT_EQ(bubble.expiryLabels()[0]->text(), "2027-03-04");
    EXPECT_EQ(bubble.expiryLabels()[1]->text(), "") << "no expiry";
    EXPECT_EQ(bubble.amountLabels()[1]->text(), "20");
    EXPECT_TRUE(bubble.separatorShown());
    // The full width: 318 pixels of content and a margin of 14 on both sides, 318 + 28 = 346.
    EXPECT_EQ(bubble.width(), 346);
    EXPECT_FALSE(bubble.detailLink()->isHidden());

    int opened = 0;
    bubble.setDetailHandler([&] { ++opened; });
    bubble.show();
    QTest::mouseClick(bubble.detailLink(), Qt::LeftButton);
    QTest::mouseClick(bubble.detailArrow(), Qt::LeftButton);
    QTest::mouseClick(bubble.detailLink(), Qt::RightButton);
    // The link and the arrow count once each with the left button; the right button does not
    // count.
    EXPECT_EQ(opened, 2);
}

TEST(TokenHoverBubble, WithoutBatchesIsAsWideAsItsTextOrNothingAtAll)
{
    QWidget window;
    window.resize(kDesignWindow);
    TokenHoverBubbleWidget bubble(&window);
    const QString text = QStringLiteral("能量用于与角色互动");
    bubble.setContent({}, text);
    bubble.updateLayout(&window);
    const QFont font = FontManager::font(0, 16);
    // Measures the text as word-wrapped within 318 pixels, with the font the bubble is expected to
    // use.
    const int wrapped =
        QFontMetrics(font)
            .boundingRect(QRect(0, 0, 318, 0),
                          Qt::AlignLeft | Qt::TextExpandTabs | Qt::TextWordWrap, text)
            .width();
    // A text 160 pixels wide gives a bubble of 188; a longer one stops at 346.
    EXPECT_EQ(bubble.width(), std::min(wrapped, 318) + 2 * 14);
    EXPECT_FALSE(bubble.separatorShown());
    EXPECT_TRUE(bubble.detailLink()->isHidden());

    bubble.setContent({}, {});
    bubble.updateLayout(&window);
    // With neither batches nor text there is nothing to show, so the bubble collapses and hides
    // itself.
    EXPECT_EQ(bubble.size(), QSize(0, 0));
    EXPECT_TRUE(bubble.isHidden());
}

TEST(CoinHoverBubble, WritesEachItemByWhatItHas)
{
    const QString family = QStringLiteral("Fam");
    // An item holds a name, a value and the value's colour. A full-width colon joins name and
    // value only when both are there. A lone value is written like a name, markup characters are
    // escaped, and an unreadable colour falls back to the name's colour and drops the font family
    // as well.
    const struct {
        commerce::CoinBubbleItem item;
        QString text;
    } cases[] = {
        {{"充值", "60", "#FFC542"},
         "<span style='color:#FCF5E7'>充值：</span><span style='font-family:\"Fam\";"
         "color:#FFC542'>60</span>"},
        {{"充值", "", "#FFC542"}, "<span style='color:#FCF5E7'>充值</span>"},
        {{"", "<b>", "not a colour"}, "<span style='color:#FCF5E7'>&lt;b&gt;</span>"},
        {{"a&b", "1", "bad"},
         "<span style='color:#FCF5E7'>a&amp;b：</span><span style='color:"
         "#FCF5E7'>1</span>"},
        {{"", "", ""}, ""},
    };
    for (const auto& [item, text] : cases)
        EXPECT_EQ(CoinHoverBubbleWidget::itemText(item, family), text) << text.toStdString();

    QWidget window;
    window.resize(kDesignWindow);
    CoinHoverBubbleWidget bubble(&window);
    bubble.setContent({cases[0].item}, QStringLiteral("星币可兑换能量"));
    bubble.updateLayout(&window);
    // The line separates items from the text below them, so it goes away once the text is empty.
    EXPECT_TRUE(bubble.separatorShown());
    bubble.setContent({cases[0].item}, {});
    bubble.updateLayout(&window);
    EXPECT_FALSE(bubble.separatorShown());
}

TEST(TokenDetailPopup, ListsEveryBatchFourAtATime)
{
    QWidget window;
    window.resize(kDesignWindow);
    MembershipTokenDetailPopupWidget popup(&window);
    std::vector<commerce::TokenBatch> batches;
    for (int i = 0; i < 5; ++i)
        batches.push_back(batch(10 + i, i == 4 ? 0 : 1800000000));
    // Fifteen digits, chosen to overflow the amount column; the other rows keep short amounts for
    // comparison.
    batches[0].balance = 123456789012345;
    popup.setTokenBatches(batches);
    popup.updateScale(&window);
    EXPECT_EQ(popup.size(), QSize(550, 322));
    ASSERT_EQ(popup.rows().size(), 5);
    // Four rows of 52 pixels make 208; the fifth batch has a row too, but has to be scrolled to.
    EXPECT_EQ(popup.scrollArea()->height(), 4 * 52);
    EXPECT_EQ(popup.rows()[4]->expiryLabel()->text(), "");
    // Too wide for its column, so its font shrinks, but not below 10 pixels.
    EXPECT_LT(popup.rows()[0]->amountLabel()->font().pixelSize(), 20);
    EXPECT_GE(popup.rows()[0]->amountLabel()->font().pixelSize(), 10);
    // A row whose amount fits keeps the full size, so the shrinking is decided row by row.
    EXPECT_EQ(popup.rows()[1]->amountLabel()->font().pixelSize(), 20);

    popup.show();
    QTest::mouseClick(popup.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(popup.isHidden());
}

TEST_F(BalanceChips, TheDetailsLinkOpensTheEnergyDetailOverThePageUntilAPressBesideIt)
{
    signIn();
    fetch();
    MembershipTokenChip chip(*service(), &page, kChatScene, kChatFrom, kChatPage, &page);
    chip.show();
    enter(&chip);
    auto* bubble = qobject_cast<TokenHoverBubbleWidget*>(chip.hoverBubble());
    ASSERT_TRUE(bubble);
    QTest::mouseClick(bubble->detailLink(), Qt::LeftButton);
    MembershipTokenDetailPopupWidget* popup = chip.detailPopup();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_FALSE(bubble->isVisible());
    EXPECT_EQ(popup->parentWidget(), &page);
    // The demo user's energy is a single batch.
    EXPECT_EQ(popup->rows().size(), 1);

    // The point is near the page's corner, outside the popup, and a press without a release is
    // enough to close it.
    QTest::mousePress(&page, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(bubble->detailLink(), Qt::LeftButton);
    // The popup was hidden and not deleted, so the second opening finds the same object.
    EXPECT_EQ(chip.detailPopup(), popup) << "reused";
}
