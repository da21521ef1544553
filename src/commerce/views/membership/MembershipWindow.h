/*
 * Declares a page widget that lays out its own title row above a scroll of banners and plan cards
 * and takes its data from one commerce service. Cached and requested data are loaded through
 * separate private steps, with flags for the banner and for the cards, so the two halves of the
 * page can be tracked apart. Child widgets, load flags and plan lists all live in the object and
 * start out null, false or empty, with the page in the Loading state.
 */
#pragma once

#include "commerce/CommerceTypes.h"
#include "ui/page/BaseWidget.h"

#include <QList>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <vector>

// The header holds only pointers and references to these classes, so incomplete types are enough.
// Code that calls into a child got from `banner()` or `vipCard()` must include that child's own
// header.
class CommerceService;

class LoadStateWidget;
class MembershipCoinChip;
class MembershipConsumeRecordButton;
class MembershipFreeCard;
class MembershipTokenChip;
class MembershipSubscriptionBanner;
class MembershipTokenChip;
class MembershipUserInfoBar;
class MembershipVipCard;
class WindowBackWidget;
class WindowControlWidget;

/// The membership centre, a one-shot page of the host window: its own title row with the user
/// bar, the records entry and the balance chips, and below it the banners and the plan cards.
/// It shows what the per-user caches hold at once and the server's answers when they come.
class MembershipWindow : public lumiaro::BaseWidget {
    Q_OBJECT
public:
    // The values are spelled out because `pageState()` hands the state out as a plain int: a new
    // page reads 0, a page with content 1, a failed one 2.
    enum PageState { Loading = 0, Content = 1, Failed = 2 };

    /// Loads, orders and shows the balances through `service`, which outlives the page.
    MembershipWindow(CommerceService& service, int fromId, QWidget* parent);
    ~MembershipWindow() override;

    PageId pageId() const override { return PageId::SubscriptionPage; }
    ReportParams extraParams() const override;
    bool isOneShot() const override { return true; }
    void onHostWindowStateChanged() override;

    void applyPrivilegeInfos(const commerce::PrivilegeInfos& infos);
    void layoutTitleBar();
    void layoutBody();
    void raiseTitleBar();
    void openConsumeRecords();
    void reload();

    int fromId() const { return m_fromId; }
    int pageState() const { return m_pageState; }
    bool isRefreshing() const;
    // The child accessors return the stored pointer as it stands, which is null until that child
    // has been made, so callers check before use.
    MembershipSubscriptionBanner* banner() const { return m_banner; }
    MembershipFreeCard* freeCard() const { return m_freeCard; }
    MembershipVipCard* vipCard() const { return m_vipCard; }
    QWidget* cardsContainer() const { return m_cardsContainer; }
    MembershipUserInfoBar* userInfoBar() const { return m_userInfoBar; }

signals:
    void userClosed();

protected:
    void onMaximizeButtonClicked() override;
    void onCloseButtonClicked() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setupOwnTitleBar();
    void startContent();
    bool renderFromCache();
    void loadOperatePosData();
    void loadCardsData();
    void applyBannerData(const std::vector<commerce::BannerDataItem>& items);
    void ensurePlanCards();
    void takePlans(const commerce::MonthlyGoodsItem& item);
    void schedulePlansPush();
    void pushPlans();
    bool applyPlans();
    void showPlans();
    void beginRefresh();
    void endRefresh();
    void updatePageState();
    void applyPageState();
    void centerLoadState();
    void resetForLoad();
    void onSubscribeClicked(const commerce::MonthlyGoodsInfo& plan);
    bool hostMaximized() const;

    // A reference cannot be reseated, so one page stays with one service for its whole life.
    CommerceService& m_service;
    // Fixed at construction: another entry id needs another page object.
    const int m_fromId;
    bool m_orderInProgress = false;
    WindowBackWidget* m_backStrip = nullptr;
    WindowControlWidget* m_windowControls = nullptr;
    MembershipUserInfoBar* m_userInfoBar = nullptr;
    MembershipConsumeRecordButton* m_consumeRecordButton = nullptr;
    MembershipTokenChip* m_tokenChip = nullptr;
    MembershipCoinChip* m_coinChip = nullptr;
    MembershipSubscriptionBanner* m_banner = nullptr;
    QWidget* m_cardsContainer = nullptr;
    MembershipFreeCard* m_freeCard = nullptr;
    MembershipVipCard* m_vipCard = nullptr;
    LoadStateWidget* m_loadStateWidget = nullptr;
    QWidget* m_refreshBlocker = nullptr;
    bool m_refreshing = false;
    int m_pageState = Loading;
    std::uint64_t m_requestGeneration = 0;
    std::uint64_t m_bannerGeneration = 0;
    bool m_bannerLoaded = false;
    bool m_hasBanner = false;
    bool m_cardsLoaded = false;
    bool m_hasCards = false;
    QPixmap m_background;
    QPixmap m_scaledBackground;
    QString m_spuDesc;
    QString m_spuBgImageUrl;
    // Held by value, so both lists exist, empty, before `m_freeCard` and `m_vipCard` point at
    // anything.
    QList<commerce::MonthlyGoodsInfo> m_freeCards;
    QList<commerce::MonthlyGoodsInfo> m_paidCards;
    bool m_cardsDirty = false;
    bool m_plansPushQueued = false;
};
