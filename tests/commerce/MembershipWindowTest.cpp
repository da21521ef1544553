#include "CaseCommerce.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "support/session/ServerFixture.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ConsumeRecordDialog.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipConsumeRecordButton.h"
#include "commerce/views/MembershipTokenChip.h"
#include "commerce/views/membership/MembershipBenefitList.h"
#include "commerce/views/membership/MembershipOpener.h"
#include "commerce/views/membership/MembershipPageHost.h"
#include "commerce/views/membership/MembershipSubscriptionBanner.h"
#include "commerce/views/membership/MembershipUserInfoBar.h"
#include "commerce/views/membership/MembershipVipCard.h"
#include "commerce/views/membership/MembershipWindow.h"
#include "core/config/UserConfig.h"
#include "proto/commerce_proxy.pb.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace nexo::qz;

namespace {

/// A window of the design's width, so that design pixels are pixels.
class DesignWindow : public QWidget {
public:
    DesignWindow()
    {
        setGeometry(0, 0, 1920, 1080);
        show();
    }
};

QStringList cellTexts(const MembershipVipCard* card)
{
    QStringList texts;
    for (const QWidget* cell : card->planCells()) {
        for (const QLabel* label : cell->findChildren<QLabel*>())
            texts << label->text();
    }
    return texts;
}

commerce::MonthlyGoodsInfo plan(const QString& id, const QString& name = "月卡")
{
    commerce::MonthlyGoodsInfo info;
    info.goodsId = id;
    info.name = name;
    info.price = 18;
    return info;
}

class Membership : public WithServer {
protected:
    void SetUp() override
    {
        signIn();
        // Every case starts from what a new user has: nothing cached.
        UserConfig::setMembershipGoodsCache({});
        UserConfig::setMembershipBannerCache({});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override { test::caseCommerce().clearPrivilegeInfos(); }

    MembershipWindow* openPage()
    {
        auto* page = new MembershipWindow(test::caseCommerce(), 0, &host);
        page->setGeometry(host.rect());
        page->show();
        return page;
    }

    /// Both answers are in, and the cards, if there are any, carry their plans.
    static bool settled(MembershipWindow* page)
    {
        return page->pageState() != MembershipWindow::Loading && !page->isRefreshing()
               && (!page->vipCard() || !page->vipCard()->planCells().isEmpty());
    }

    DesignWindow host;
};

}

TEST_F(Membership, CachedCardsShowAtOnceAndTheFreshOnesReplaceThem)
{
    holdNext("GetGoods");
    MembershipWindow* page = openPage();
    server.waitFor("GetGoods");
    // Nothing cached: no cover, and no cards until the plans come.
    EXPECT_FALSE(page->isRefreshing());
    EXPECT_FALSE(page->vipCard());
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page) && page->vipCard(); }));
    EXPECT_EQ(page->pageState(), MembershipWindow::Content);
    ASSERT_TRUE(page->banner());
    EXPECT_EQ(page->banner()->count(), 2);
    EXPECT_TRUE(cellTexts(page->vipCard()).contains("季卡"));
    delete page;

    e_commerce_proxy::GetGoodsRsp fresh;
    auto* goods = fresh.add_goods();
    goods->mutable_base()->set_goods_id("vip_new");
    goods->mutable_base()->set_enquity_type(common::ENQUITY_TYPE_BASE);
    goods->mutable_monthly()->set_name("新月卡");
    // The fresh plans wait until the cached ones have been looked at.
    test::Fault held;
    held.hold = true;
    held.buffer = fresh.SerializeAsString();
    server.fault("GetGoods", held);
    page = openPage();
    // The cached plans and banners are on the page before any answer.
    ASSERT_TRUE(test::waitUntil([&] {
        return page->pageState() == MembershipWindow::Content && page->vipCard()
               && !page->vipCard()->planCells().isEmpty() && page->cardsContainer()->isVisible();
    }));
    EXPECT_TRUE(page->isRefreshing());
    EXPECT_TRUE(cellTexts(page->vipCard()).contains("季卡"));
    EXPECT_FALSE(page->cardsContainer()->isHidden());
    EXPECT_FALSE(page->banner()->isHidden());
    QTest::mousePress(page->findChild<QWidget*>("refreshBlocker"), Qt::LeftButton);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "数据更新中，请稍后再试");

    server.waitFor("GetGoods", 2);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page); }));
    EXPECT_EQ(cellTexts(page->vipCard()).filter("卡").first(), "新月\n卡");
    EXPECT_EQ(page->vipCard()->planCells().size(), 1);
}

/// Whether the cards showed their plans when a membership page was first painted, and whether
/// `host` has been painted since.
class FirstPagePaint : public QObject {
public:
    explicit FirstPagePaint(const QWidget* host)
        : m_host(host)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPagePaint() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        hostPainted = hostPainted || receiver == m_host;
        auto* page = qobject_cast<MembershipWindow*>(receiver);
        if (page && !pagePainted) {
            pagePainted = true;
            withPlans = page->vipCard() && !page->vipCard()->planCells().isEmpty()
                        && page->cardsContainer()->isVisible();
        }
        return false;
    }

    bool hostPainted = false;
    bool pagePainted = false;
    bool withPlans = false;

private:
    const QWidget* m_host;
};

TEST_F(Membership, ACachedPagePaintsWithItsPlansAndTakesClicksOnceFresh)
{
    MembershipWindow* page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page) && page->vipCard(); }));
    FirstPagePaint paint(&host);
    delete page;
    // The next page opens on a window with no repaint of its own still to come.
    ASSERT_TRUE(test::waitUntil([&] { return paint.hostPainted; }));

    holdNext("GetGoods");
    page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return paint.pagePainted; }));
    EXPECT_TRUE(paint.withPlans);
    server.waitFor("GetGoods", 2);
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page); }));

    // Through the window, as the user clicks: the ended refresh no longer stands in the way.
    QWidget* second = page->vipCard()->planCells().value(1);
    ASSERT_TRUE(second);
    QTest::mouseClick(host.windowHandle(), Qt::LeftButton, {},
                      second->mapTo(&host, second->rect().center()));
    EXPECT_EQ(page->vipCard()->selectedIndex(), 1);
    delete page;
}

TEST_F(Membership, NothingToShowOffersARetryThatLoadsAfresh)
{
    answerNext("GetGoods", e_commerce_proxy::GetGoodsRsp());
    answerNext("GetOperatePosData", e_commerce_proxy::GetOperatePosDataRsp());
    MembershipWindow* page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page); }));
    EXPECT_EQ(page->pageState(), MembershipWindow::Failed);
    EXPECT_FALSE(page->vipCard());

    page->reload();
    EXPECT_EQ(page->pageState(), MembershipWindow::Loading);
    EXPECT_TRUE(page->vipCard() == nullptr && page->banner() == nullptr);
    // Either answer alone already shows the page: wait for both.
    ASSERT_TRUE(
        test::waitUntil([&] { return settled(page) && page->vipCard() && page->banner(); }));
    EXPECT_EQ(page->pageState(), MembershipWindow::Content);
    EXPECT_EQ(page->vipCard()->planCells().size(), 3);
    EXPECT_EQ(page->banner()->count(), 2);
}

TEST_F(Membership, OneOrderAtATimeAndTheButtonWorksAgainAfterItFails)
{
    MembershipWindow* page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page) && page->vipCard(); }));
    testing_support::LogCapture log;
    // The cashier refuses every order here.
    test::caseCommerce().setCashPayStarter(
        [](QObject*, const std::map<std::string, std::string>&, std::function<void()>,
           CommerceService::Failure onFailure) { onFailure(-2, "refused"); });
    holdNext("CreateOrder");
    emit page->vipCard()->subscribeClicked(plan("vip_month"));
    emit page->vipCard()->subscribeClicked(plan("vip_month"));
    EXPECT_EQ(server.waitFor("CreateOrder").size(), 1);
    EXPECT_EQ(log.count("下单进行中，忽略重复点击 goodsId=vip_month"), 1);

    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return log.count("下单失败 goodsId=vip_month") == 1; }));
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "购买失败，请稍后再试");
    emit page->vipCard()->subscribeClicked(plan("vip_month"));
    EXPECT_EQ(server.waitFor("CreateOrder", 2).size(), 2);
    test::caseCommerce().setCashPayStarter({});
}

TEST_F(Membership, APurchaseBringsThePlansBackAtTheFirstOneUnticked)
{
    MembershipWindow* page = openPage();
    ASSERT_TRUE(test::waitUntil([&] { return settled(page) && page->vipCard(); }));
    MembershipVipCard* card = page->vipCard();
    // The cashier takes every order here.
    test::caseCommerce().setCashPayStarter([](QObject*, const std::map<std::string, std::string>&,
                                              std::function<void()> onSuccess,
                                              CommerceService::Failure) { onSuccess(); });
    testing_support::LogCapture log;
    QWidget* second = card->planCells().value(1);
    ASSERT_TRUE(second);
    QTest::mouseClick(card, Qt::LeftButton, {}, second->mapTo(card, second->rect().center()));
    ASSERT_EQ(card->selectedIndex(), 1);
    // The plan needs no ticking first: the subscribe click ticks its agreement and buys it.
    QTest::mouseClick(card, Qt::LeftButton, {}, card->subscribeRect().center());
    ASSERT_TRUE(card->agreed());

    // The server answers the very plans the page shows.
    ASSERT_TRUE(test::waitUntil([&] { return log.count("loadCardsData 成功") == 1; }));
    EXPECT_EQ(log.count("下单成功 goodsId=vip_quarter"), 1);
    EXPECT_EQ(page->vipCard(), card);
    EXPECT_EQ(card->selectedIndex(), 0);
    EXPECT_FALSE(card->agreed());
    EXPECT_EQ(card->planCells().size(), 3);
    test::caseCommerce().setCashPayStarter({});
    delete page;
}

TEST_F(Membership, TheTitleRowCarriesTheRecordsEntryAndTheChipsOfThePage)
{
    MembershipWindow* page = openPage();
    auto* records = page->findChild<MembershipConsumeRecordButton*>();
    auto* energy = page->findChild<MembershipTokenChip*>();
    auto* coins = page->findChild<MembershipCoinChip*>();
    ASSERT_TRUE(records && energy && coins);
    for (const MembershipAssetChip* chip :
         {static_cast<MembershipAssetChip*>(energy), static_cast<MembershipAssetChip*>(coins)}) {
        EXPECT_EQ(chip->scene(), 5);
        EXPECT_EQ(chip->fromId(), 5);
        EXPECT_EQ(chip->pageId(), 15);
    }
    // Left to right: the records entry, the energy chip, the coin chip, all in one row.
    EXPECT_LT(records->geometry().right(), energy->x());
    EXPECT_LT(energy->geometry().right(), coins->x());
    EXPECT_LE(std::abs(records->geometry().center().y() - energy->geometry().center().y()), 1);

    // A second press only raises the records already open.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(records, Qt::LeftButton);
    const auto dialogs = page->findChildren<ConsumeRecordDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.first()->isVisible());
    delete page;
}

TEST(MembershipOpener, WithPurchasesOffOnlyTheNoticeShows)
{
    DesignWindow window;
    int shown = 0;
    MembershipPageHost host;
    host.showPage = [&](int) {
        ++shown;
        return &window;
    };
    MembershipPageHost::install(host);
    EXPECT_EQ(openMembershipWindow(&window, 0, false), nullptr);
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "内部测试中，暂不开放充值功能");
    EXPECT_EQ(openMembershipWindow(&window, 0, true), &window);
    EXPECT_EQ(shown, 1);
    MembershipPageHost::install({});
}

TEST(MembershipBanner, JumpKeysBecomeShopLinksAndOthersPassUnchanged)
{
    DesignWindow window;
    MembershipSubscriptionBanner banner(test::caseCommerce(), 0, &window);
    const struct {
        QString jump;
        QString link;
    } cases[] = {
        {"coin_purchase", "vyr://coin?from=10&scene=5&src=banner"},
        {"  energy_exchange ", "vyr://energy?from=10&scene=5&src=banner"},
        {"https://example.invalid/a?b=c", "https://example.invalid/a?b=c"},
        {"Coin_Purchase", "Coin_Purchase"},
        {"", ""},
    };
    for (const auto& [jump, link] : cases)
        EXPECT_EQ(banner.buildJumpUrl(jump), link) << jump.toStdString();
}

TEST(MembershipBanner, AClickWhoseLinkFailsInAnyWayIsLoggedAndGoesNoFurther)
{
    DesignWindow window;
    MembershipSubscriptionBanner banner(test::caseCommerce(), 0, &window);
    MembershipSubscriptionBanner::BannerItem slide;
    slide.jumpUrl = QUrl("coin_purchase");
    banner.setBanners({slide});
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Not every failure is a standard exception: a router's own error type is one too.
    struct RouterError {};
    MembershipPageHost host;
    host.openLink = [](const QString&) { throw RouterError{}; };
    MembershipPageHost::install(host);
    testing_support::LogCapture log;
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(log.count("MembershipSubscriptionBanner: clickBanner 异常 index=0"), 1);
    MembershipPageHost::install({});
}

TEST(MembershipBanner, RotatesOnlyWhileShownAndOnlyWithSeveralSlides)
{
    DesignWindow window;
    MembershipSubscriptionBanner banner(test::caseCommerce(), 0, &window);
    banner.setBanners({{}});
    banner.show();
    EXPECT_FALSE(banner.isRotating());
    EXPECT_EQ(banner.size(), QSize(1460, 200));

    banner.hide();
    banner.setBanners({{}, {}});
    EXPECT_FALSE(banner.isRotating());
    banner.show();
    EXPECT_TRUE(banner.isRotating());
    banner.hide();
    EXPECT_FALSE(banner.isRotating());

    banner.setBanners({});
    EXPECT_EQ(banner.size(), QSize(0, 0));
}

TEST(MembershipVipCard, TheAgreementIsTextAndOnlyAWebAddressBecomesItsLink)
{
    DesignWindow window;
    MembershipVipCard card(test::caseCommerce(), 0, &window);
    card.setFixedSize(1130, 590);
    const struct {
        QString name;
        QString url;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"<b>协议</b>",
         "https://a.example/x",
         {"&lt;b&gt;协议&lt;/b&gt;", "href=\"https://a.example/x\""},
         {"<b>"}},
        {"协议", "https://a.example/?a=1&b=2", {"href=\"https://a.example/?a=1&amp;b=2\""}, {}},
        {"协议", "https://a.example/\"onclick=\"x", {"<span"}, {"href", "onclick"}},
        {"协议", "file:///etc/passwd", {"<span"}, {"href", "file:"}},
    };
    for (const auto& [name, url, present, absent] : cases) {
        commerce::MonthlyGoodsInfo info = plan("vip_month");
        info.agreementName = name;
        info.agreementUrl = url;
        card.setPlans({info});
        const QString text = card.agreementLabel()->text();
        for (const QString& part : present)
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        for (const QString& part : absent)
            EXPECT_FALSE(text.contains(part)) << text.toStdString();
    }
}

TEST(MembershipVipCard, AnAutoRenewingPlanWaitsForItsAgreementAndOthersTickIt)
{
    DesignWindow window;
    MembershipVipCard card(test::caseCommerce(), 0, &window);
    card.setFixedSize(1130, 590);
    card.show();
    commerce::MonthlyGoodsInfo renewing = plan("vip_month");
    renewing.agreementName = "自动续费协议";
    renewing.isAutoRenew = true;
    QSignalSpy subscribed(&card, &MembershipVipCard::subscribeClicked);
    card.setPlans({renewing});
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.subscribeRect().center());
    EXPECT_EQ(subscribed.count(), 0);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "请先确认自动续费协议");
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.checkboxRect().center());
    EXPECT_TRUE(card.agreed());
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.subscribeRect().center());
    EXPECT_EQ(subscribed.count(), 1);

    commerce::MonthlyGoodsInfo once = renewing;
    once.isAutoRenew = false;
    card.setPlans({once});
    EXPECT_FALSE(card.agreed());
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.subscribeRect().center());
    EXPECT_TRUE(card.agreed());
    EXPECT_EQ(subscribed.count(), 2);
}

TEST(MembershipVipCard, APlanTitleKeepsCharactersOutsideTheBasicPlaneWhole)
{
    const struct {
        QString name;
        QString title;
    } cases[] = {
        {QStringLiteral("三个月🔥"), QStringLiteral("三个\n月🔥")},
        {QStringLiteral("年🎁卡"), QStringLiteral("年🎁\n卡")},
        {QStringLiteral("🔥🔥🔥🔥🔥"), QStringLiteral("🔥🔥\n🔥🔥")},
        {QStringLiteral("月卡"), QStringLiteral("月卡")},
    };
    DesignWindow window;
    MembershipVipCard card(test::caseCommerce(), 0, &window);
    card.setFixedSize(1130, 590);
    card.show();
    for (const auto& [name, title] : cases) {
        card.setPlans({plan(QStringLiteral("p"), name)});
        EXPECT_TRUE(cellTexts(&card).contains(title)) << name.toStdString();
    }
}

TEST(MembershipVipCard, PagesThroughPlansThreeAtATime)
{
    DesignWindow window;
    MembershipVipCard card(test::caseCommerce(), 0, &window);
    card.setFixedSize(1130, 590);
    card.show();
    QList<commerce::MonthlyGoodsInfo> plans;
    for (int i = 0; i < 5; ++i)
        plans << plan(QStringLiteral("p%1").arg(i), QStringLiteral("五个字名称"));
    card.setPlans(plans);
    EXPECT_EQ(card.planCells().size(), 3);
    EXPECT_TRUE(cellTexts(&card).contains("五个\n字名"));

    QTest::mouseClick(&card, Qt::LeftButton, {}, card.nextArrowRect().center());
    EXPECT_EQ(card.firstVisibleIndex(), 3);
    EXPECT_EQ(card.planCells().size(), 2);
    QTest::mouseClick(&card, Qt::LeftButton, {}, card.previousArrowRect().center());
    EXPECT_EQ(card.firstVisibleIndex(), 0);

    const QPoint second = card.planCells()[1]->geometry().center() + QPoint(606, 71);
    QTest::mouseClick(&card, Qt::LeftButton, {}, second);
    EXPECT_EQ(card.selectedIndex(), 1);
}

TEST(MembershipBenefitList, ScrollsPastItsRowsAndSwapsTextsInPlace)
{
    DesignWindow window;
    MembershipBenefitList list(&window);
    list.configure(1, QPixmap(), QColor(160, 123, 99, 26), QColor(152, 118, 95, 102));
    list.setFixedWidth(476);
    list.setItems({"a", "b", "c", "d", "e"}, 1);
    ASSERT_TRUE(test::waitUntil([&] { return list.buildCount() == 1; }));
    EXPECT_EQ(list.scrollArea()->height(), 36 + 2 * 18);
    EXPECT_EQ(list.scrollArea()->widget()->height(), 3 * 36 + 2 * 18);
    EXPECT_EQ(list.height(), 38 + 36 + 2 * 18);

    list.setItems({"a", "b", "c", "d", "e"}, 1);
    list.setItems({"v", "w", "x", "y", "z"}, 1);
    test::runEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(list.buildCount(), 1);

    list.setItems({"a", "b", "c", "d", "e"}, 3);
    ASSERT_TRUE(test::waitUntil([&] { return list.buildCount() == 2; }));
    EXPECT_EQ(list.scrollArea()->height(), 3 * 36 + 2 * 18);
    list.setItems({}, 3);
    ASSERT_TRUE(test::waitUntil([&] { return list.isHidden(); }));
}

TEST(MembershipBenefitList, EmptiedWhileItsWindowIsAwayItIsStillHiddenWhenTheWindowComesBack)
{
    DesignWindow window;
    MembershipBenefitList list(&window);
    list.configure(3, QPixmap(), QColor(160, 123, 99, 26), QColor(152, 118, 95, 102));
    list.setFixedWidth(476);
    list.setItems({"a", "b"}, 3);
    ASSERT_TRUE(test::waitUntil([&] { return list.isVisible(); }));

    window.hide();
    list.setItems({}, 3);
    test::runEventsFor(std::chrono::milliseconds(50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(list.isHidden());
}

TEST(MembershipUserInfoBar, AMemberGetsTheLitBadgeAndTheExpiryLine)
{
    DesignWindow window;
    MembershipUserInfoBar bar(&window);
    bar.setNickname("一个很长很长很长很长的昵称");
    EXPECT_EQ(bar.height(), 32);
    bar.setVipActive(true);
    bar.setExpireText("2099-01-01 到期");
    EXPECT_EQ(bar.height(), 56);
    bar.setVipActive(false);
    EXPECT_EQ(bar.height(), 32);
}

TEST(MembershipUserInfoBar, ANicknameThatLooksLikeMarkupIsShownAsTyped)
{
    DesignWindow window;
    MembershipUserInfoBar bar(&window);
    const QString typed = QStringLiteral("<Big Boss>");
    bar.setNickname(typed);
    const QList<QLabel*> shown = bar.findChildren<QLabel*>();
    const auto nickname = std::ranges::find(shown, typed, &QLabel::text);
    ASSERT_NE(nickname, shown.end());
    EXPECT_GE((*nickname)->sizeHint().width(),
              QFontMetrics((*nickname)->font()).horizontalAdvance(QStringLiteral("Big Boss")))
        << "read as a tag, the name would take no room at all";
}
