/*
 * Checks the consumption and charge record lists end to end: what they ask of the server, which
 * rows they show and how they are drawn. Tests on the fixture sign in to a local server, make
 * records through real orders or queue prepared answers, then open a dialog over a shown host
 * window and wait on the tab's row count, loading flag and last-page flag. The plain tests at the
 * end need no server and hand protobuf records straight to the tabs. Prepared answers must be
 * queued before the tab switch that triggers the request.
 */
#include "CaseCommerce.h"
#include "support/desktop/DesktopShot.h"
#include "support/server/LocalServer.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ConsumeRecordDialog.h"
#include "commerce/views/ConsumeRecordTabCharge.h"
#include "commerce/views/ConsumeRecordTabConsume.h"
#include "proto/commerce_proxy.pb.h"
#include "ui/controls/LoadStateWidget.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds, so only a failing
// wait takes the full ten seconds.
constexpr int kPatienceMs = 10000;
constexpr QSize kDesignWindow{1920, 1080};

CommerceService* service()
{
    return &test::caseCommerce();
}

/// The texts of a row's cells, left to right.
QString rowText(const QWidget* row)
{
    QStringList texts;
    // findChildren follows the object tree, not screen positions. Tests that check how a row's
    // text ends rely on the amount being the last label with text.
    for (const QLabel* label : row->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// The host is a fixture member while each dialog is a local of the test body, so a dialog is
// destroyed before its parent and is never deleted twice.
class ConsumeRecords : public WithServer {
protected:
    ConsumeRecords()
    {
        host.resize(kDesignWindow);
        // A child counts as visible only while its window is shown, which the isVisible check on
        // the load state depends on.
        host.show();
        signIn();
    }

    /// Spends `coins` on energy, which the consumption records list.
    void exchange(int coins)
    {
        bool done = false;
        service()->createOrder(
            "token_exchange", coins, "", "", [&] { done = true; },
            [&](int code, const QString&) {
                // A refused order fails the test but still sets the flag, so the wait below ends
                // at once instead of running to its limit.
                ADD_FAILURE() << code;
                done = true;
            });
        [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, kPatienceMs)); }();
    }

    /// Scrolls the tab to its end until it has `rows` rows.
    void scrollUntil(ConsumeRecordTabBase* tab, int rows)
    {
        // Ten turns bound the loop, so a list that stops growing ends in the caller's row count
        // check rather than in an endless scroll.
        for (int turn = 0; turn < 10 && tab->rowCount() < rows; ++turn) {
            // ASSERT_TRUE leaves by a plain return, which here ends only the lambda: a timeout is
            // recorded as a failure and the turn goes on.
            [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isLoading(); }, kPatienceMs)); }();
            QScrollBar* bar = tab->scrollArea()->verticalScrollBar();
            bar->setValue(bar->maximum());
            // A scroll to the end asks for the next page at once; a list whose range is not laid
            // out yet is scrolled again on the next turn.
            (void)QTest::qWaitFor([&] { return tab->isLoading() || tab->rowCount() >= rows; },
                                  1000);
        }
    }

    QWidget host;
};

}

TEST_F(ConsumeRecords, PagesThroughEveryRecordOnceEvenWhenOneIsAddedMeanwhile)
{
    // Each order has a different amount, so row texts differ even when two records share a
    // timestamp.
    for (int coins = 1; coins <= 24; ++coins)
        exchange(coins);
    ConsumeRecordDialog dialog(*service(), &host);
    dialog.show();
    dialog.switchTab(1);
    ConsumeRecordTabConsume* tab = dialog.consumeTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->rowCount() == 10; }, kPatienceMs));
    // The first page must be complete before record 25 is made; otherwise that record could land
    // in the page itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isLoading(); }, kPatienceMs));

    // A record made while the user reads comes first next time; it pushes nothing twice here.
    exchange(25);
    // The target stays 24 although 25 records now exist: later pages go on from the first page's
    // cursor, and the new record lies before it.
    scrollUntil(tab, 24);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->isLastPage(); }, kPatienceMs));
    ASSERT_EQ(tab->rowCount(), 24);
    std::set<QString> seen;
    for (const QWidget* row : tab->rows())
        EXPECT_TRUE(seen.insert(rowText(row)).second) << rowText(row).toStdString();
    EXPECT_TRUE(rowText(tab->rows().first()).endsWith("-24"));
    // The minus sign matters: "-11" and "-21" end in 1 but not in "-1".
    EXPECT_TRUE(rowText(tab->rows().last()).endsWith("-1"));
    EXPECT_TRUE(tab->hasFooter());
    // 24 records in pages of ten make 10 + 10 + 4, hence three requests.
    EXPECT_EQ(server.record("GetConsumeRecords").size(), 3);

    // Each amount of coins carries the coin badge.
    EXPECT_TRUE(tab->rows().first()->findChild<QLabel*>("consumeRecordBadge"));

    // Back and forth reloads from the first page.
    dialog.switchTab(0);
    dialog.switchTab(1);
    // The count has to fall from 24 to 10, which shows that the old rows were dropped and not
    // added to.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->rowCount() == 10; }, kPatienceMs));
    EXPECT_TRUE(rowText(tab->rows().first()).endsWith("-25"));
}

TEST_F(ConsumeRecords, APageTooShortToScrollIsFollowedByTheNextAndAStuckCursorEndsTheList)
{
    nexo::qz::e_commerce_proxy::GetConsumeRecordsRsp shortPage;
    for (int i = 0; i < 3; ++i)
        shortPage.add_records()->set_desc("兑换能量 " + std::to_string(i));
    // Three rows leave nothing to scroll, so the tab has to ask for the page after cursor 77 by
    // itself.
    shortPage.mutable_page()->set_next_cursor_id(77);
    answerNext("GetConsumeRecords", shortPage);
    nexo::qz::e_commerce_proxy::GetConsumeRecordsRsp stuck;
    stuck.add_records()->set_desc("again");
    // The answer to cursor 77 names 77 again. Following it would repeat the same request for ever,
    // so the tab must take it as the end, with 3 + 1 rows.
    stuck.mutable_page()->set_next_cursor_id(77);
    answerNext("GetConsumeRecords", stuck);

    ConsumeRecordDialog dialog(*service(), &host);
    dialog.show();
    dialog.switchTab(1);
    ConsumeRecordTabConsume* tab = dialog.consumeTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->rowCount() == 4; }, kPatienceMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->isLastPage(); }, kPatienceMs));
    QTest::qWait(300); // Time for a third request, which must not go.
    const QList<test::Arrival> asked = server.record("GetConsumeRecords");
    ASSERT_EQ(asked.size(), 2) << "no third request for the same cursor";
    EXPECT_EQ(asked[1].as<nexo::qz::e_commerce_proxy::GetConsumeRecordsReq>().page().cursor_id(),
              77);
    EXPECT_FALSE(tab->hasFooter()) << "four rows";
}

TEST_F(ConsumeRecords, AnEmptyListSaysSoAndAFailedPageOffersItsCursorAgain)
{
    ConsumeRecordDialog dialog(*service(), &host);
    dialog.show();
    ConsumeRecordTabCharge* charges = dialog.chargeTab();
    // Waiting for zero rows would prove nothing, since the count is also zero before the answer
    // arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return charges->isLastPage(); }, kPatienceMs));
    EXPECT_EQ(charges->rowCount(), 0);
    EXPECT_EQ(charges->loadState()->state(), LoadStateWidget::State::Loading);
    EXPECT_TRUE(charges->loadState()->isVisible());

    answerNext("GetConsumeRecords", nexo::qz::e_commerce_proxy::GetConsumeRecordsRsp(), 5001);
    dialog.switchTab(1);
    ConsumeRecordTabConsume* consumes = dialog.consumeTab();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return consumes->loadState()->state() == LoadStateWidget::State::Failed; },
        kPatienceMs));
    // Made between the failure and the retry, this is the one record the repeated request can
    // bring.
    exchange(3);
    emit consumes->loadState()->retryClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return consumes->rowCount() == 1; }, kPatienceMs));
}

TEST_F(ConsumeRecords, ThePanelKeepsFourToThreeWithinItsLeastSize)
{
    // The sizes fit the smaller of width / 1920 and height / 1080, applied to 1000 x 750. For 1280
    // x 720 that is 2/3, giving 667 x 500; for 800 x 600 it is 0.417, giving about 417 x 313,
    // which is raised to 500 x 375. The extra width of 2560 x 1080 changes nothing.
    const struct {
        QSize window;
        QSize panel;
    } cases[] = {
        {{1920, 1080}, {1000, 750}},
        {{1280, 720}, {667, 500}},
        {{800, 600}, {500, 375}},
        {{2560, 1080}, {1000, 750}},
    };
    for (const auto& [window, panel] : cases) {
        host.resize(window);
        // The dialog is built after the resize and never shown, so its panel must have its size
        // once the constructor returns.
        ConsumeRecordDialog dialog(*service(), &host);
        EXPECT_EQ(dialog.panel()->size(), panel) << window.width() << "x" << window.height();
        // The scale follows the rounded panel width: 0.667 for the second case, not 1280 / 1920.
        EXPECT_DOUBLE_EQ(dialog.uiScale(), panel.width() / 1000.0);
    }
}

TEST_F(ConsumeRecords, TheColumnHeaderIsALightOrangeBarWithRoundEndsUnderAGreyDivider)
{
    ConsumeRecordDialog dialog(*service(), &host);
    dialog.show();
    ConsumeRecordTabCharge* tab = dialog.chargeTab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->isLastPage(); }, kPatienceMs));
    const QImage seen = host.grab().toImage();
    test::saveDesktopShot("consume_records.png");
    // Points are relative to the given widget and mapped into the host's picture, so a negative x
    // reads a pixel beside the widget.
    const auto at = [&](const QWidget* widget, QPoint point) {
        return seen.pixelColor(widget->mapTo(&host, point));
    };
    // Over what lies beside it, a colour at `alpha` shows as that share of it.
    const auto blends = [](QColor shown, QColor below, QColor over, double alpha) {
        // For example, a blue of 0 at 0.10 over a blue of 100 gives 90, and the tolerance of 3
        // lets 87 to 93 pass.
        const auto channel = [&](int b, int o) { return b * (1 - alpha) + o * alpha; };
        return std::abs(shown.red() - channel(below.red(), over.red())) <= 3
               && std::abs(shown.green() - channel(below.green(), over.green())) <= 3
               && std::abs(shown.blue() - channel(below.blue(), over.blue())) <= 3;
    };
    constexpr int kHeaderMiddle = 31;
    constexpr int kBeside = 8;
    const QColor panel = at(tab, {-kBeside, kHeaderMiddle});
    // 25 px in from the right edge is clear of the 15 px corner.
    const QColor header = at(tab, {tab->width() - 25, kHeaderMiddle});
    EXPECT_TRUE(blends(header, panel, QColor(255, 157, 0), 0.10)) << header.name().toStdString();
    // With alpha 0 the blend is the panel colour itself, so the header must not paint its corner
    // pixel.
    EXPECT_TRUE(blends(at(tab, {0, 0}), panel, panel, 0)) << "the 15 px corner is round";

    constexpr int kDividerY = 90;
    const QColor beside = at(dialog.panel(), {32 - kBeside, kDividerY});
    const QColor divider = at(dialog.panel(), {500, kDividerY});
    EXPECT_TRUE(blends(divider, beside, QColor(153, 153, 153), 0.50))
        << divider.name().toStdString();

    // The tab indicator is a plain bar: its corners are as dark as its middle.
    constexpr int kIndicatorTop = 20 + 70 - 4;
    // The top left and bottom right pixels of a bar 100 px wide and 4 px high, ending at y 89,
    // just above the divider at 90. Rounded or smoothed corners would miss the exact colour
    // compared below.
    constexpr QPoint kIndicatorCorners[] = {{32, kIndicatorTop}, {32 + 99, kIndicatorTop + 3}};
    for (const QPoint corner : kIndicatorCorners)
        EXPECT_EQ(at(dialog.panel(), corner), QColor(0x6B, 0x49, 0x12))
            << corner.x() << "," << corner.y();
}

TEST(ConsumeRecordRows, TextsThatLookLikeMarkupAreShownAsTheServerSentThem)
{
    QWidget host;
    host.resize(kDesignWindow);
    // A QLabel left to detect the format itself may take angle brackets for a tag and draw
    // nothing.
    const std::string sent = "<Big Boss>";
    ConsumeRecordTabConsume consumes(&host);
    google::protobuf::RepeatedPtrField<nexo::qz::common::ConsumeRecordDetail> spent;
    spent.Add()->set_agent_name(sent);
    spent[0].set_desc(sent);
    spent[0].set_amount_display(sent);
    consumes.appendRecords(spent);
    ConsumeRecordTabCharge charges(&host);
    google::protobuf::RepeatedPtrField<nexo::qz::common::ChargeRecordDetail> paid;
    paid.Add()->set_desc(sent);
    charges.appendRecords(paid);

    const struct {
        const ConsumeRecordTabBase* tab;
        int cells;
    } cases[] = {{&consumes, 3}, {&charges, 1}};
    for (const auto& [tab, cells] : cases) {
        int shown = 0;
        for (const QWidget* row : tab->rows()) {
            for (const QLabel* label : row->findChildren<QLabel*>()) {
                if (label->text() != QString::fromStdString(sent))
                    continue;
                ++shown;
                // text() returns the source string whether or not it is read as markup, so the
                // width the label asks for is what tells the two apart.
                EXPECT_GE(label->sizeHint().width(),
                          QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Big Boss")))
                    << "read as a tag, the text would take no room at all";
            }
        }
        EXPECT_EQ(shown, cells)
            << "the character's name, the description and the amount of a consumption";
    }
}

TEST(ConsumeRecordRows, ALongNameOrReasonEndsInAnEllipsisBeforeTheNextColumn)
{
    QWidget host;
    host.resize(kDesignWindow);
    const std::string name = "星野·爱丽丝·夏洛特·艾琳";
    const std::string reason = "与角色语音通话消耗能量（按分钟计费，不足一分钟按一分钟计）";
    ConsumeRecordTabConsume consumes(&host);
    ConsumeRecordTabCharge charges(&host);
    for (ConsumeRecordTabBase* tab : {static_cast<ConsumeRecordTabBase*>(&consumes),
                                      static_cast<ConsumeRecordTabBase*>(&charges)}) {
        // No dialog lays the tabs out here, so they get the room of a full-size panel by hand:
        // 1000 - 2 * 32 wide and 750 - 110 high.
        tab->setGeometry(32, 110, 936, 640);
        tab->applyScale(1.0);
    }
    google::protobuf::RepeatedPtrField<nexo::qz::common::ConsumeRecordDetail> spent;
    auto* consumption = spent.Add();
    consumption->set_timestamp("2027-01-02 11:23:22");
    consumption->set_agent_name(name);
    consumption->set_desc(reason);
    consumption->set_amount_display("-30");
    consumption->set_goods_type(nexo::qz::common::GOODS_TYPE_ASSET_TOKEN);
    consumes.appendRecords(spent);
    google::protobuf::RepeatedPtrField<nexo::qz::common::ChargeRecordDetail> paid;
    auto* charge = paid.Add();
    charge->set_timestamp("2027-01-02 11:23:22");
    charge->set_desc("购买星币 6480 个（首充双倍赠送，限时活动专享礼包）");
    charge->set_amount_display("¥648");
    charges.appendRecords(paid);

    // Name and reason are cut in a consumption, only the description in a charge. The exact count
    // also means that time and amount stay whole.
    const struct {
        const ConsumeRecordTabBase* tab;
        int shortened;
    } cases[] = {{&consumes, 2}, {&charges, 1}};
    for (const auto& [tab, shortened] : cases) {
        ASSERT_EQ(tab->rows().size(), 1);
        const QWidget* row = tab->rows().front();
        std::vector<QRect> cells;
        int ellipses = 0;
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            // Measures the text rather than the label, because a label's own rectangle would not
            // reveal text wider than its column.
            const QRect drawn(
                label->mapTo(row, QPoint(0, 0)),
                QSize(label->fontMetrics().horizontalAdvance(label->text()), label->height()));
            cells.push_back(drawn);
            ellipses += label->text().endsWith(QChar(0x2026));
        }
        // Tree order need not be screen order, and the loop below compares neighbours.
        std::sort(cells.begin(), cells.end(),
                  [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
        // Written as i + 1 < size because size - 1 would wrap round for an empty vector.
        for (std::size_t i = 0; i + 1 < cells.size(); ++i)
            EXPECT_LT(cells[i].right(), cells[i + 1].left())
                << "cell " << i << " runs over the next";
        EXPECT_LE(cells.back().right(), row->width());
        EXPECT_EQ(ellipses, shortened);
    }
}
