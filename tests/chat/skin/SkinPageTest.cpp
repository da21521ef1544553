/*
 * Drives the wardrobe page, its list model, card painting, buttons and poster through widget
 * events and checks what a user would see and what is emitted, stored or logged. The SkinPage
 * fixture signs a user in and shows a 1920 by 1080 window whose page holds five known skins, with
 * "open" applied. Tests built on it click cards and buttons, then read the page's widgets,
 * signals, UserConfig and the captured log. The plain TEST cases build a single model, button or
 * label without signing in. Settings live outside the page, so tests that depend on a switch set
 * or assert its value first.
 */
#include "pet/skin/ForgetSkins.h"
#include "support/LogCapture.h"
#include "support/session/ServerFixture.h"

#include "account/AgentInfoManager.h"
#include "chat/skin/PosterOverlayWidget.h"
#include "chat/skin/SkinBuyButton.h"
#include "chat/skin/SkinCardListView.h"
#include "chat/skin/SkinItemDelegate.h"
#include "chat/skin/SkinItemListView.h"
#include "chat/skin/SkinItemModel.h"
#include "chat/skin/SkinPageWindow.h"
#include "chat/skin/SkinPurchaseButton.h"
#include "chat/skin/SkinSyncCard.h"
#include "commerce/CommerceService.h"
#include "core/config/UserConfig.h"
#include "game/BuddyPlayStatus.h"
#include "pet/skin/DailySkinManager.h"
#include "pet/views/RoundedCornerLabel.h"
#include "ui/controls/FloatBallVisibilityToggle.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/hint/HoverHintBubble.h"
#include "ui/text/MappedImageTextWidget.h"

#include "support/desktop/RealPointer.h"
#include "support/server/Wait.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace lumiaro::botskin;
using nexo::qz::common::SKIN_STATE_LOCKED;
using nexo::qz::common::SKIN_STATE_TIMED_UNLOCKED;
using nexo::qz::common::SKIN_STATE_UNLOCKED;
using nexo::qz::common::SKIN_TYPE_INSPIRATION;
using nexo::qz::common::SKIN_TYPE_PGC;
using nexo::qz::common::SkinState;
using nexo::qz::common::SkinType;

// The id doubles as the name, so a test can speak of a card by id alone. The defaults give a PGC
// skin at 60 coins with no summary. The mutable accessors create the "home_page" and
// "home_page_pic" entries on first use, and each skin gets the same bundled picture there.
SkinItem skin(const char* id, SkinState state, SkinType type = SKIN_TYPE_PGC, float price = 60,
              const char* summary = "")
{
    SkinItem item;
    item.material.set_id(id);
    item.material.set_name(id);
    item.material.set_state(state);
    item.material.set_skin_type(type);
    item.material.set_price(price);
    item.material.set_summary(summary);
    (*(*item.material.mutable_materials())["home_page"].mutable_data())["home_page_pic"].set_url(
        ":/Lumiaro/resources/chat_room_bg_1.png");
    return item;
}

// A card that stands for a state of the list instead of a skin: the kind alone is set and the
// material keeps its defaults.
SkinItem placeholder(SkinPlaceholderKind kind)
{
    SkinItem item;
    item.placeholderKind = static_cast<int>(kind);
    return item;
}

// One card for each case the page tells apart: applied, markup in the summary, owned, locked at 60
// and a trial at 30. Order and number matter: the model test expects "other" at row 2 and "locked"
// at row 3, and the exposure tests wait for five cards.
const QList<SkinItem> kWardrobe{
    skin("open", SKIN_STATE_UNLOCKED, SKIN_TYPE_PGC, 0, "第一次见面"),
    skin("marked", SKIN_STATE_UNLOCKED, SKIN_TYPE_PGC, 0, "<img src=x>见面"),
    skin("other", SKIN_STATE_UNLOCKED),
    skin("locked", SKIN_STATE_LOCKED, SKIN_TYPE_PGC, 60),
    skin("trial", SKIN_STATE_TIMED_UNLOCKED, SKIN_TYPE_INSPIRATION, 30),
};

/// A wardrobe in a window of the design size, with a user signed in for its settings.
class SkinPage : public WithServer {
protected:
    SkinPage()
    {
        signIn();
        test::forgetSkins(QStringLiteral("open"));
        window.resize(1920, 1080);
        page = new SkinPageWindow(skins, agents, commerce, &window);
        page->setGeometry(0, 0, 1920, 1080);
        window.show();
        // A constructor cannot use the ASSERT macros, so a window that does not appear is recorded
        // as a failure and the setup still runs on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page and its list are told the applied skin separately. The refresh comes last, so
        // that the panel is worked out from the filled list.
        page->appliedSkinId = QStringLiteral("open");
        page->cardList()->setItems(kWardrobe, QStringLiteral("open"), false);
        page->refreshSelectedSkinPanel();
    }

    /// Clicks the card as a user does.
    void clickCard(const QString& id)
    {
        SkinCardListView* view = page->cardList()->cardView();
        const QModelIndex index = page->cardList()->model()->indexForSkinId(id);
        // visualRect gives viewport coordinates, so a card that is scrolled out of view would be
        // clicked at a point outside the viewport and the click would miss it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    }

    // The order of these members matters. commerce takes play when it is built, and window comes
    // after the services so that it is destroyed before them. As the parent it deletes the page,
    // which therefore goes while the skins, agents and commerce it was given still exist.
    lumiaro::buddy::BuddyPlayStatus play;
    CommerceService commerce{play};
    lumiaro::botskin::DailySkinManager skins;
    AgentInfoManager agents;
    QWidget window;
    SkinPageWindow* page = nullptr;
};

}

// The applied skin leaves the apply button disabled. Choosing another one enables it, and a single
// click emits applySkin with the whole SkinItem, not just its id.
TEST_F(SkinPage, TheAppliedSkinIsPreviewedFirstAndCannotBeAppliedAgain)
{
    EXPECT_EQ(page->cardList()->currentItem().id(), QStringLiteral("open"));
    EXPECT_FALSE(page->purchaseButton()->isActionEnabled());
    EXPECT_FALSE(page->purchaseButton()->button()->isEnabled());
    EXPECT_EQ(page->purchaseButton()->text(), QStringLiteral("定格此刻"));

    QSignalSpy apply(page, &SkinPageWindow::applySkin);
    clickCard("other");
    EXPECT_TRUE(page->purchaseButton()->button()->isEnabled());
    QTest::mouseClick(page->purchaseButton()->button(), Qt::LeftButton);
    // The test has to stop here when nothing was emitted, because reading entry 0 of an empty spy
    // is out of range.
    ASSERT_EQ(apply.size(), 1);
    EXPECT_EQ(apply.at(0).at(0).value<SkinItem>().id(), QStringLiteral("other"));
}

// The two buttons are decided separately: the applied skin offers neither, an owned one can be
// applied, a locked one can be bought, and a trial allows both.
TEST_F(SkinPage, TheUnlockButtonShowsForLockedSkinsAndTrialsOnly)
{
    const struct {
        const char* id;
        bool buyable;
        bool applicable;
    } cases[] = {
        {"open", false, false},
        {"other", false, true},
        {"locked", true, false},
        {"trial", true, true},
    };
    for (const auto& [id, buyable, applicable] : cases) {
        clickCard(id);
        EXPECT_EQ(page->buyButton()->isVisible(), buyable) << id;
        EXPECT_EQ(page->purchaseButton()->button()->isEnabled(), applicable) << id;
        if (buyable) {
            EXPECT_EQ(page->buyButton()->titleLabel()->text(), QStringLiteral("解锁时刻"));
        }
    }
}

// The locked skin costs 60, and a balance equal to the price is enough: 60 opens one dialog, 59
// opens none.
TEST_F(SkinPage, ACoinShortOfThePriceShowsNoUnlockDialog)
{
    const struct {
        double balance;
        bool dialog;
    } cases[] = {{60, true}, {59, false}};
    for (const auto& [balance, dialog] : cases) {
        // The balance is captured by value because the page holds on to the source after this turn
        // of the loop has ended.
        page->setCoinBalanceSource([balance] { return balance; });
        clickCard("locked");
        QTest::mouseClick(page->buyButton()->button(), Qt::LeftButton);
        const QList<ConfirmDialog*> dialogs = window.findChildren<ConfirmDialog*>();
        EXPECT_EQ(dialogs.size(), dialog ? 1 : 0) << balance;
        // Dialogs are looked up among the window's children, so the one opened for 60 would be
        // counted again in the case for 59 if it stayed.
        qDeleteAll(dialogs);
    }
}

// A price of -5 has to read as 0 in both places. The balance of 10 covers it, so the click goes on
// to the unlock dialog.
TEST_F(SkinPage, ANegativePriceIsNamedAsNoCoinsOnTheCardAndInTheUnlockDialog)
{
    page->setCoinBalanceSource([] { return 10.0; });
    page->cardList()->setItems(
        {skin("open", SKIN_STATE_UNLOCKED), skin("odd", SKIN_STATE_LOCKED, SKIN_TYPE_PGC, -5)},
        QStringLiteral("open"), false);
    clickCard("odd");
    EXPECT_EQ(page->buyButton()->priceLabel()->text(), QStringLiteral("0"));
    QTest::mouseClick(page->buyButton()->button(), Qt::LeftButton);
    const QList<ConfirmDialog*> dialogs = window.findChildren<ConfirmDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    const auto* content = dialogs.first()->findChild<MappedImageTextWidget*>();
    ASSERT_NE(content, nullptr);
    // The widget hands back its source text, so the [coin] marker is compared as characters and
    // not as the picture drawn for it.
    EXPECT_EQ(
        content->text(),
        QStringLiteral("将当前造型永久存至衣橱需消耗0[coin]，解锁后即可应用，并获得同款壁纸。"));
    qDeleteAll(dialogs);
}

// With the random mode off, a click on apply for a trial emits nothing yet. With it on, the same
// click emits applySkin straight away, so the spy ends at one.
TEST_F(SkinPage, ATrialInTheFixedModeAsksToSwitchFirst)
{
    UserConfig::setRandomSkinEnabled(false);
    QSignalSpy apply(page, &SkinPageWindow::applySkin);
    clickCard("trial");
    QTest::mouseClick(page->purchaseButton()->button(), Qt::LeftButton);
    EXPECT_TRUE(apply.isEmpty());
    UserConfig::setRandomSkinEnabled(true);
    // The setting was changed in UserConfig and not through the page, so the trial is left and
    // chosen anew before the second click.
    clickCard("other");
    clickCard("trial");
    QTest::mouseClick(page->purchaseButton()->button(), Qt::LeftButton);
    EXPECT_EQ(apply.size(), 1);
}

// A click cannot turn the random mode off while the applied skin is a trial, and can once it is an
// owned one. Nothing but appliedSkinId changes between the two clicks, so the page has to look at
// it when the toggle is pressed and not rely on an earlier refresh.
TEST_F(SkinPage, TheRandomToggleStaysWhileATrialIsApplied)
{
    UserConfig::setRandomSkinEnabled(true);
    page->appliedSkinId = QStringLiteral("trial");
    QTest::mouseClick(page->randomToggle(), Qt::LeftButton);
    EXPECT_TRUE(UserConfig::isRandomSkinEnabled());
    page->appliedSkinId = QStringLiteral("open");
    QTest::mouseClick(page->randomToggle(), Qt::LeftButton);
    EXPECT_FALSE(UserConfig::isRandomSkinEnabled());
}

// Halving the page from 1920 by 1080 to 960 by 540 halves the scale, which takes the hint's width
// limit from 264 to 132.
TEST_F(SkinPage, TheRandomToggleHintWrapsAtAWidthThatFollowsTheScale)
{
    auto* hint = page->findChild<HoverHintBubble*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->maxWidth(), 264);
    window.resize(960, 540);
    // The fixture puts the page in no layout, so resizing the window does not resize it and its
    // geometry is set by hand.
    page->setGeometry(0, 0, 960, 540);
    EXPECT_EQ(hint->maxWidth(), 132);
}

// Escape works in two steps: the first press ends the preview without emitting skinPageClosed, and
// the second one closes the page.
TEST_F(SkinPage, EscapeLeavesThePreviewBeforeItClosesThePage)
{
    QSignalSpy closed(page, &SkinPageWindow::skinPageClosed);
    clickCard("other");
    EXPECT_FALSE(page->summaryContainer()->isVisible());
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    EXPECT_TRUE(page->previewMode());
    EXPECT_FALSE(page->cardList()->isVisible());
    EXPECT_FALSE(page->backgroundLabel()->isVisible());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(page->previewMode());
    EXPECT_TRUE(page->cardList()->isVisible());
    EXPECT_TRUE(page->backgroundLabel()->isVisible());
    // Leaving the preview must not simply show every part again. The skin "other" has an empty
    // summary, so its container was hidden before the preview and has to stay hidden after it.
    EXPECT_FALSE(page->summaryContainer()->isVisible());
    EXPECT_TRUE(closed.isEmpty());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(closed.size(), 1);
}

// A refresh during the preview has to take in the new state without revealing any button. The
// outcome shows once exitPreview runs: the skin went from locked to unlocked, so the apply button
// appears enabled and the buy button stays away.
TEST_F(SkinPage, AnAnswerDuringThePreviewShowsItsButtonsOnlyWhenThePreviewEnds)
{
    clickCard("locked");
    ASSERT_TRUE(page->buyButton()->isVisible());
    QTest::mouseClick(page->previewButton(), Qt::LeftButton);
    ASSERT_TRUE(page->previewMode());

    // The purchase is answered while the skin is shown alone.
    SkinItemModel* model = page->cardList()->model();
    model->setData(model->indexForSkinId(QStringLiteral("locked")), SKIN_STATE_UNLOCKED,
                   SkinItemModel::StateRole);
    // The model is changed before this call, so that the panel is worked out from the new state.
    page->refreshSelectedSkinPanel();
    EXPECT_FALSE(page->purchaseButton()->isVisible());
    EXPECT_FALSE(page->buyButton()->isVisible());

    page->exitPreview();
    EXPECT_TRUE(page->purchaseButton()->isVisible());
    EXPECT_TRUE(page->purchaseButton()->button()->isEnabled());
    EXPECT_FALSE(page->buyButton()->isVisible());
}

// The two points are in different coordinates: the first is relative to the background label, the
// second to the page, where it falls beside the panel.
TEST_F(SkinPage, APressOnThePanelStaysAndOneBesideItCloses)
{
    QSignalSpy closed(page, &SkinPageWindow::skinPageClosed);
    QTest::mouseClick(page->backgroundLabel(), Qt::LeftButton, {}, {300, 60});
    EXPECT_TRUE(closed.isEmpty());
    QTest::mouseClick(page, Qt::LeftButton, {}, {1200, 600});
    EXPECT_EQ(closed.size(), 1);
}

// The placeholder sits at row 0, ahead of the skins. A click on it emits retryClicked in place of
// itemClicked, so the current item is still "open" afterwards.
TEST_F(SkinPage, TheRetryCardAsksAgainAndIsNeverSelected)
{
    page->setInspirationItem(placeholder(SkinPlaceholderKind::InspirationRetry));
    QSignalSpy retry(page->cardList(), &SkinItemListView::retryClicked);
    QSignalSpy clicked(page->cardList(), &SkinItemListView::itemClicked);
    SkinCardListView* view = page->cardList()->cardView();
    const QModelIndex first = page->cardList()->model()->index(0);
    view->scrollTo(first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    EXPECT_EQ(retry.size(), 1);
    EXPECT_TRUE(clicked.isEmpty());
    EXPECT_EQ(page->cardList()->currentItem().id(), QStringLiteral("open"));
    // The retry turns it into the loading card.
    EXPECT_EQ(page->cardList()->model()->itemAt(0).kind(), SkinPlaceholderKind::InspirationLoading);
}

// Exposure is reported with a delay: the check itself logs nothing, then one entry follows for
// each of the five cards.
TEST_F(SkinPage, ACardInViewForASecondIsReportedOnce)
{
    testing_support::LogCapture log;
    // The fixture has already shown the page, so tracking is started over to have the whole run
    // fall within the log capture.
    page->resetExposureTracking();
    page->checkSkinExposure();
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item exposed"), 0);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("[SKIN_EXPOSE] item exposed") == 5; },
                                std::chrono::seconds(5)));
    // The wait above returns as soon as the count reaches five. A repeated report would only show
    // up in the time after that.
    test::runEventsFor(std::chrono::milliseconds(400));
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item exposed"), 5);
    EXPECT_EQ(log.count("skinId=open totalExposed"), 1);
}

// The two switches are written in different forms: the random mode as "1", the desktop sync as
// "off".
TEST_F(SkinPage, ItsReportsCarryTheWardrobesCommerceParametersAndItsSwitches)
{
    UserConfig::setRandomSkinEnabled(true);
    UserConfig::setSkinDesktopSyncEnabled(false);
    const ReportParams params = page->analyticsParams();
    const ReportParams expected{{"scene_id", "6"},
                                {"from_id", "6"},
                                {"change_btn_staus", "1"},
                                {"wallpaper_status_btn", "off"}};
    // A missing key is compared as "(none)", so the check fails with the key's name instead of
    // looking up an entry that is not there.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(params.count(key) ? params.at(key) : "(none)", value) << key;
    // The membership state comes with the commerce parameters, whatever it is.
    EXPECT_TRUE(params.count("user_status"));
}

// Hiding treats the two kinds of card differently. Cards still pending are started over on the
// next show, which logs five more pending entries, 5 + 5 = 10. Cards already reported are left
// alone by hiding and showing, and come again only after resetExposureTracking.
TEST_F(SkinPage, HidingStartsPendingCardsOverAndReportedOnesWaitForTheNextOpening)
{
    testing_support::LogCapture log;
    page->resetExposureTracking();
    page->checkSkinExposure();
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item pending"), 5);
    page->hide();
    page->show();
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item pending"), 10) << "the hidden page kept its cards";

    ASSERT_TRUE(test::waitUntil([&] { return log.count("[SKIN_EXPOSE] item exposed") == 5; },
                                std::chrono::seconds(5)));
    page->hide();
    page->show();
    // A repeat would come with a delay, so events run for a while before the counts are compared
    // with their old values.
    test::runEventsFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item exposed"), 5);
    EXPECT_EQ(log.count("[SKIN_EXPOSE] item pending"), 10);

    page->resetExposureTracking();
    // The log keeps its earlier lines, so ten means the first five reports and five new ones after
    // the reset.
    EXPECT_TRUE(test::waitUntil([&] { return log.count("[SKIN_EXPOSE] item exposed") == 10; },
                                std::chrono::seconds(5)));
}

// With the loading card at row 0, "other" is at row 3 when it gets its thumbnail. Removing that
// card moves it to row 2, and the picture has to move along with it.
TEST(SkinModel, ThumbnailsFollowTheirRowsAndTheAppliedBadgeMoves)
{
    SkinItemModel model;
    model.setInspirationItem(placeholder(SkinPlaceholderKind::InspirationLoading));
    model.setItems(kWardrobe, QStringLiteral("open"));
    // Enabled without selectable: the placeholder can take a click but cannot become the
    // selection.
    EXPECT_EQ(model.flags(model.index(0)), Qt::ItemIsEnabled);
    QPixmap mark(4, 4);
    mark.fill(Qt::red);
    model.setThumbnail(model.indexForSkinId("other").row(), mark);
    model.removeInspirationItem();
    const QModelIndex other = model.indexForSkinId("other");
    EXPECT_EQ(other.row(), 2);
    EXPECT_FALSE(other.data(SkinItemModel::ThumbnailRole).value<QPixmap>().isNull());
    EXPECT_TRUE(model.index(0).data(SkinItemModel::AppliedRole).toBool());

    QSignalSpy changed(&model, &SkinItemModel::dataChanged);
    model.setAppliedSkinId(QStringLiteral("locked"));
    // Moving the badge is announced as two separate changes, first the row that loses it, 0, then
    // the row that gains it, 3. A view that repaints on dataChanged would otherwise keep a stale
    // badge.
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 3);
}

TEST(SkinCard, TheTrialCountdownEndsTenPixelsInsideTheCardsRightEdge)
{
    // The same card painted with and without its countdown: the columns that differ on the
    // badge's middle row are the badge's own.
    auto painted = [](SkinState state) {
        SkinItemModel model;
        model.setItems({skin("trial", state, SKIN_TYPE_INSPIRATION)}, {});
        SkinItemDelegate delegate;
        QImage card(240, 160, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Without this fill the two pictures could differ in
        // places where the delegate painted nothing.
        card.fill(Qt::transparent);
        QPainter painter(&card);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 240, 160);
        delegate.paint(&painter, option, model.index(0));
        return card;
    };
    const QImage trial = painted(SKIN_STATE_TIMED_UNLOCKED);
    const QImage owned = painted(SKIN_STATE_UNLOCKED);
    // The badge starts 10 pixels from the top and is 28 high, so its middle row is 10 + 14 = 24.
    const int middle = 10 + 28 / 2;
    int left = -1;
    int right = -1;
    // left keeps the first column that differs and right the last. If the pictures are equal on
    // this row both stay at -1, and the checks below fail.
    for (int x = 0; x < trial.width(); ++x) {
        if (trial.pixel(x, middle) != owned.pixel(x, middle)) {
            right = x;
            if (left < 0)
                left = x;
        }
    }
    // The last column of a 240 pixel card is 239. The badge is expected from 239 - 10 - 68 = 161
    // to 239 - 10 - 1 = 228, which is 68 columns counting both ends.
    EXPECT_EQ(left, 239 - 10 - 68);
    EXPECT_EQ(right, 239 - 10 - 1);
}

// Active and enabled are separate switches, and a click confirms only when both are on. Enabling
// comes after setActive(false) here to show that it does not undo the inactive state. Later
// setActive(true) is enough by itself, since the button was left enabled.
TEST(SkinButtons, ADisabledLookNeverConfirms)
{
    SkinPurchaseButton button;
    button.resize(240, 82);
    button.show();
    QSignalSpy confirmed(&button, &SkinPurchaseButton::actionConfirmed);
    button.setActive(false);
    button.setActionEnabled(true);
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_TRUE(confirmed.isEmpty());
    // The inactive label is white at an alpha of 153 out of 255, which is 60 percent.
    EXPECT_EQ(button.label()->styleSheet(),
              QStringLiteral("color: rgba(255, 255, 255, 153); background: transparent;"));
    button.setActive(true);
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_EQ(confirmed.size(), 1);
}

// Pointer input from the desktop delivers both presses of the double click, and just one of them
// may emit actionConfirmed.
TEST(SkinButtons, ADoubleClickOnTheApplyButtonConfirmsOnce)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    SkinPurchaseButton button;
    button.resize(240, 82);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    QSignalSpy confirmed(&button, &SkinPurchaseButton::actionConfirmed);
    RealPointer::returnToStart();
    RealPointer pointer;
    pointer.doubleClickAt(button.mapToGlobal(button.rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return !confirmed.isEmpty(); }));
    // The wait above ends with the first confirmation, so a second one needs this extra time to be
    // noticed.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(confirmed.size(), 1) << "one apply, not a second request and wallpaper";
}

// Price and coin are laid out as one group, with the price on the left. A longer price widens the
// group, so "60000" has to begin further left than "6", and without a price both parts are hidden.
TEST(SkinButtons, ThePriceAndTheCoinStayCentredUnderTheTitle)
{
    SkinBuyButton button;
    button.applyScale(1.0);
    button.setContent(QStringLiteral("解锁时刻"), {});
    // The button is never shown in this test, so isVisible would be false for its labels in every
    // case. isHidden tells whether a label itself was hidden.
    EXPECT_TRUE(button.priceLabel()->isHidden());
    EXPECT_TRUE(button.coinLabel()->isHidden());
    int lastX = 0;
    for (const char* price : {"6", "60000"}) {
        button.setContent(QStringLiteral("解锁时刻"), QString::fromLatin1(price));
        const QRect text = button.priceLabel()->geometry();
        const QRect coin = button.coinLabel()->geometry();
        EXPECT_FALSE(button.priceLabel()->isHidden());
        EXPECT_EQ(coin.bottom(), text.bottom());
        // Centring is tested by symmetry: the space left of the price must equal the space right
        // of the coin, where kSide - 1 is the button's last column. One pixel is allowed for a
        // leftover that cannot be split evenly.
        EXPECT_NEAR(text.left(), SkinBuyButton::kSide - 1 - coin.right(), 1) << price;
        // Zero marks the first round, which has no earlier position to compare with.
        if (lastX) {
            EXPECT_LT(text.left(), lastX);
        }
        lastX = text.left();
    }
    EXPECT_EQ(button.size(), QSize(224, 224));
}

TEST(SkinSync, TheCardsRowFollowsTheScale)
{
    SkinSyncCard card;
    card.resize(268, 35);
    card.applyScale(0.5);
    // At half scale the row leaves 9 pixels on the left and 268 - 9 - 249 = 10 on the right, with
    // 4 above and 35 - 4 - 27 = 4 below.
    EXPECT_EQ(card.row()->geometry(), QRect(9, 4, 249, 27));
    EXPECT_EQ(card.textLabel()->font().pixelSize(), 9);
}

TEST(SkinSync, ARoundedLabelPaintsWithAnyRadius)
{
    QPixmap picture(100, 60);
    picture.fill(Qt::blue);
    QWidget window;
    window.resize(1920, 1080);
    const auto paint = [&](double right) {
        RoundedCornerLabel label(&window);
        label.resize(100, 60);
        label.setPixmap(picture);
        label.setRightRadius(right);
        QImage shot(label.size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // picture, so whatever the rounded corners cut off stays transparent.
        label.render(&shot, {}, {}, QWidget::DrawChildren);
        return shot;
    };
    // Square right corners without a radius, round ones with it; the left ones always round.
    for (double right : {0.0, 30.0}) {
        const QImage shot = paint(right);
        // Pixel (99, 0) is the top right corner, which is opaque just when the right radius is 0.
        // The top left corner is see-through in both cases, and the centre is plain blue.
        EXPECT_EQ(qAlpha(shot.pixel(99, 0)) == 255, right == 0) << right;
        EXPECT_LT(qAlpha(shot.pixel(0, 0)), 255);
        EXPECT_EQ(shot.pixel(50, 30), QColor(Qt::blue).rgba());
    }
    // Arcs that overlap still paint.
    const QImage overlapping = paint(80);
    // A radius of 80 is larger than the label's height of 60, so the upper and lower arcs run into
    // each other. A point well inside must be filled all the same.
    EXPECT_EQ(overlapping.pixel(40, 30), QColor(Qt::blue).rgba());
}

// The start scale is in place as soon as showPoster returns, and a second call begins again from
// it even for the same picture.
TEST_F(SkinPage, ThePosterSettlesFromAnEnlargedStartAndRestartsOnAnotherCall)
{
    const QString picture = QStringLiteral(":/Lumiaro/resources/chat_room_bg_2.png");
    page->showPoster(picture, true, {});
    EXPECT_DOUBLE_EQ(page->posterScale(), SkinPageWindow::kPosterStartScale);
    EXPECT_TRUE(
        test::waitUntil([&] { return page->posterScale() == 1.0; }, std::chrono::seconds(3)));
    page->showPoster(picture, true, {});
    EXPECT_DOUBLE_EQ(page->posterScale(), SkinPageWindow::kPosterStartScale);
    page->hidePoster();
    EXPECT_FALSE(page->poster()->isVisible());
}

// Pictures arrive some time after showPoster returns. Each call therefore has to clear the old
// picture at once, and a result that comes late must not replace what a newer call asked for.
TEST_F(SkinPage, ThePosterShowsNothingOfTheSkinPreviewedBefore)
{
    const QString picture = QStringLiteral(":/Lumiaro/resources/chat_room_bg_2.png");
    const auto posterEmpty = [&] { return page->poster()->pixmap().isNull(); };
    page->showPoster(picture, false, {});
    // The poster has to hold a picture before the next call, or finding it empty afterwards would
    // prove nothing.
    ASSERT_TRUE(test::waitUntil([&] { return !posterEmpty(); }));

    // A skin with a video and no picture, then one whose thumbnail has not come yet.
    page->showPoster({}, true, {});
    EXPECT_TRUE(posterEmpty());
    page->showPoster(picture, false, {});
    page->showPoster(QStringLiteral(":/Lumiaro/resources/chat_room_bg_1.png"), true, {});
    EXPECT_TRUE(posterEmpty());

    // The picture asked for before a skin without one never lands once it is loaded.
    page->showPoster(picture, false, {});
    page->showPoster({}, true, {});
    // Gives the first load time to finish, so that a late picture would have landed by the time of
    // the check.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(posterEmpty());

    QPixmap thumbnail(8, 8);
    thumbnail.fill(Qt::red);
    page->showPoster({}, true, thumbnail);
    // Equal cache keys mean that the poster shows the given thumbnail itself, not a scaled or
    // repainted copy.
    EXPECT_EQ(page->poster()->pixmap().cacheKey(), thumbnail.cacheKey());
}

// The stored setting follows the toggle both ways, but only switching on tries to sync the applied
// skin. That is why the failure is logged once after the first click and still once after the
// second.
TEST_F(SkinPage, TheWallpaperSwitchIsStoredForTheUser)
{
    testing_support::LogCapture log;
    // A click flips the switch, so the expectations below hold only if it starts off.
    ASSERT_FALSE(UserConfig::isSkinDesktopSyncEnabled());
    QTest::mouseClick(page->syncCard()->syncToggle, Qt::LeftButton);
    EXPECT_TRUE(page->isSkinSyncEnabled());
    EXPECT_TRUE(UserConfig::isSkinDesktopSyncEnabled());
    // Nothing here sets wallpapers yet, so the applied skin's sync reports a failure.
    EXPECT_EQ(log.count("同步桌面壁纸失败"), 1);
    QTest::mouseClick(page->syncCard()->syncToggle, Qt::LeftButton);
    EXPECT_FALSE(UserConfig::isSkinDesktopSyncEnabled());
    EXPECT_EQ(log.count("同步桌面壁纸失败"), 1);
}

// Summary text that looks like markup must reach the user as characters. With its automatic format
// a QLabel could take the tag for rich text and leave it out of what is shown.
TEST_F(SkinPage, ASummaryIsShownAsPlainText)
{
    clickCard("marked");
    // The label is found by its object name, so renaming it in the page breaks this lookup.
    auto* text = page->summaryContainer()->findChild<QLabel*>(QStringLiteral("skinSummaryText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(page->summaryContainer()->isVisible());
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    EXPECT_EQ(text->text(), QStringLiteral("<img src=x>见面"));
}
