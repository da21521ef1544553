/*
 * Runs the membership page: it lays out a title row, a banner and two cards, fills them from cache
 * and then from the service, and places orders. The constructor builds the title row and leaves
 * the body to `startContent` on the next event loop turn. Banner and goods answers arrive
 * separately, set their own loaded and has flags, and meet in `updatePageState`, which picks
 * loading, failed or content. New plans take a longer path, from `takePlans` through `pushPlans`
 * and `applyPlans` to `showPlans`, with `m_cardsDirty` set until the cards receive them. Request
 * and banner generation counters keep late answers from overwriting newer ones.
 */
#include "commerce/views/membership/MembershipWindow.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ConsumeRecordDialog.h"
#include "commerce/views/MembershipCoinChip.h"
#include "commerce/views/MembershipConsumeRecordButton.h"
#include "commerce/views/MembershipTokenChip.h"
#include "commerce/views/membership/MembershipFreeCard.h"
#include "commerce/views/membership/MembershipSubscriptionBanner.h"
#include "commerce/views/membership/MembershipUserInfoBar.h"
#include "commerce/views/membership/MembershipVipCard.h"
#include "core/log/Log.h"
#include "net/UserSession.h"
#include "proto/commerce_common.pb.h"
#include "proto/e_common.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/toast/ToastWidget.h"
#include "ui/window/IHostWindow.h"
#include "ui/window/WindowBase.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

using lumiaro::WindowBase;
using nexo::qz::common::CommercePosID;

namespace {

constexpr char kTag[] = "Commerce";
constexpr int kMembershipScene = 5;
constexpr int kChipFromId = 5;
constexpr int kToastMs = 3000;
// An order that fails with this code ends without the failure toast; the loading widget still
// closes and the failure is still logged.
constexpr int kPayClosedCode = -9001;
constexpr CommercePosID kBannerPos = nexo::qz::common::COMMERCE_POSID_VIP_CENTRER_TOP_BANNER;
constexpr int kRoundCorner = 8;
const QString kBackground = QStringLiteral(":/Lumiaro/resources/bg_membership.png");
const QString kTitleImage = QStringLiteral(":/Lumiaro/resources/titlebar_icon_membership.png");

/// The title row: its top margin, height and the widths that its widgets keep.
constexpr int kRowTop = 13;
constexpr int kRowHeight = 62;
constexpr int kControlsWidth = 190;
constexpr int kControlsRight = 18;
constexpr int kBackLeft = 22;
// The back strip counts as this wide whatever its own preferred size is, so the user info bar
// starts at the same place for any title image.
constexpr int kBackSpan = 243;
constexpr int kRowGap = 30;
constexpr int kChipWidth = 173;
constexpr int kChipHeight = 40;
constexpr int kChipRight = 24;
constexpr int kChipGap = 30;

/// The body: the row of cards under the banner.
constexpr int kBodyWidth = 1505;
constexpr int kCardsHeight = 590;
// Equals kRowTop + kRowHeight, 13 + 62 = 75, so the body begins where the title row ends. Change
// the three together.
constexpr int kBodyTop = 75;
constexpr int kBodyGap = 25;
constexpr int kBannerHeight = 200;
constexpr int kFreeCardWidth = 365;
constexpr int kVipCardWidth = 1130;
// Relative to the cards container, not the window. The free card ends at 365, which leaves a gap
// of 5, and this card ends at 370 + 1130 = 1500, inside the body width of 1505.
constexpr int kVipCardLeft = 370;

}

MembershipWindow::MembershipWindow(CommerceService& service, int fromId, QWidget* parent)
    : BaseWidget(parent)
    , m_service(service)
    , m_fromId(fromId)
    , m_background(uiutils::LegacyImageLoader::loadLocalCached(kBackground))
{
    // Must come first: `applyPrivilegeInfos`, which may run further down in this constructor,
    // writes to the user info bar made here.
    setupOwnTitleBar();

    m_loadStateWidget = new LoadStateWidget(contentArea());
    connect(m_loadStateWidget, &LoadStateWidget::retryClicked, this, &MembershipWindow::reload);

    m_refreshBlocker = new QWidget(contentArea());
    m_refreshBlocker->setObjectName(QStringLiteral("refreshBlocker"));
    m_refreshBlocker->hide();
    // The filter lets the page answer a press on the cover with a toast, without a widget subclass
    // for it.
    m_refreshBlocker->installEventFilter(this);

    // Connected before the fetch below, so its answer finds a listener. Infos the service already
    // holds are applied at once, and the row need not wait for the network.
    connect(&service, &CommerceService::privilegeInfosUpdated, this,
            &MembershipWindow::applyPrivilegeInfos);
    if (service.hasPrivilegeInfos())
        applyPrivilegeInfos(service.privilegeInfos());
    writeLog(LogInfo, kTag, "MembershipWindow: 拉取权益信息");
    service.fetchPrivilegeInfos({}, {});

    // The body starts on the next turn, before the page's first paint: the click that opens the
    // page then does not also wait for the cards being built.
    m_loadStateWidget->hide();
    QTimer::singleShot(0, this, &MembershipWindow::startContent);
}

MembershipWindow::~MembershipWindow() = default;

ReportParams MembershipWindow::extraParams() const
{
    return m_service.buildCommerceReportParams(kMembershipScene, m_fromId, {});
}

bool MembershipWindow::hostMaximized() const
{
    // `window()` returns the widget itself when the page is top-level; that case counts as not
    // maximized.
    QWidget* top = window();
    return top && top != this && top->isMaximized();
}

void MembershipWindow::setupOwnTitleBar()
{
    m_backStrip = new WindowBackWidget(contentArea());
    m_backStrip->setTitleImage(kTitleImage);
    m_backStrip->setBackHandler([this] { emit goBackRequested(); });

    m_windowControls = new WindowControlWidget(contentArea());
    m_windowControls->setMaximizedState(hostMaximized());
    connect(m_windowControls, &WindowControlWidget::minimizeRequested, this,
            [this] { handleMinimizeButton(); });
    connect(m_windowControls, &WindowControlWidget::maximizeRequested, this,
            [this] { handleMaximizeButton(); });
    connect(m_windowControls, &WindowControlWidget::closeRequested, this,
            [this] { handleCloseButton(); });

    m_userInfoBar = new MembershipUserInfoBar(contentArea());
    m_userInfoBar->setNickname(QString::fromStdString(UserSession::instance().userInfo().name()));

    m_consumeRecordButton = new MembershipConsumeRecordButton(contentArea());
    const int page = int(PageId::SubscriptionPage);
    // The chips are given the fixed kChipFromId, unlike the page's own reports and its cards,
    // which use `m_fromId`.
    m_tokenChip = new MembershipTokenChip(m_service, this, kMembershipScene, kChipFromId, page,
                                          contentArea());
    m_coinChip =
        new MembershipCoinChip(m_service, this, kMembershipScene, kChipFromId, page, contentArea());
    connect(m_consumeRecordButton, &QPushButton::clicked, this,
            &MembershipWindow::openConsumeRecords);
    // Comes after all the row's widgets exist, since the layout uses the info bar, the record
    // button and the chips without a null check.
    layoutTitleBar();
}

void MembershipWindow::applyPrivilegeInfos(const commerce::PrivilegeInfos& infos)
{
    writeLog(LogInfo, kTag, "applyPrivilegeInfos: isVip=%d token=%lld coin=%lld", int(infos.isVip),
             static_cast<long long>(infos.tokenBalance), static_cast<long long>(infos.coinBalance));
    m_userInfoBar->setVipActive(infos.isVip);
    // A user who is not a VIP gets an empty expiry text, which also clears one left from an
    // earlier answer.
    m_userInfoBar->setExpireText(infos.isVip ? infos.vipExpireTimeText : QString());
    // The record button stands to the right of the info bar, so a change in the bar's width has to
    // move it too.
    layoutTitleBar();
}

void MembershipWindow::layoutTitleBar()
{
    if (!m_windowControls)
        return;
    // Turns design units into pixels for this window. The row is filled from both ends: controls
    // and chips from the right edge, back strip, info bar and record button from the left.
    const DesignScale::Scaler px(this);
    const int controlsX = width() - px(kControlsWidth) - px(kControlsRight);
    m_windowControls->setGeometry(controlsX, px(kRowTop), px(kControlsWidth), px(kRowHeight));
    m_windowControls->raise();
    // The widgets below have different heights and are centred on this line. At a scale of 1 it is
    // 13 + 31 = 44, so a chip 40 high starts at 24.
    const int middle = px(kRowTop) + px(kRowHeight) / 2;

    int x = px(kBackLeft);
    if (m_backStrip) {
        // The order matters: the strip needs the new scale and layout before its preferred size is
        // read.
        m_backStrip->setScale(px.factor());
        m_backStrip->updateLayout();
        const QSize size = m_backStrip->preferredSize();
        m_backStrip->setGeometry(px(kBackLeft), middle - size.height() / 2, size.width(),
                                 size.height());
        m_backStrip->raise();
        x = px(kBackLeft) + px(kBackSpan);
    }
    // The bar is laid out before its height and width are used, the first for centring and the
    // second for the place of the record button.
    m_userInfoBar->updateLayout();
    m_userInfoBar->update();
    m_userInfoBar->move(x + px(kRowGap), middle - m_userInfoBar->height() / 2);
    m_userInfoBar->raise();
    x += px(kRowGap) + m_userInfoBar->width();

    m_consumeRecordButton->applyScale();
    m_consumeRecordButton->update();
    m_consumeRecordButton->move(x + px(kRowGap), middle - m_consumeRecordButton->height() / 2);
    m_consumeRecordButton->raise();

    const int chipY = middle - px(kChipHeight) / 2;
    // Chips go from right to left, coin first. With a width of 1600 at a scale of 1, the controls
    // start at 1600 - 190 - 18 = 1392, the coin chip at 1392 - 24 - 173 = 1195 and the token chip
    // at 1195 - 30 - 173 = 992.
    int chipX = controlsX - px(kChipRight) - px(kChipWidth);
    for (MembershipAssetChip* chip : {static_cast<MembershipAssetChip*>(m_coinChip),
                                      static_cast<MembershipAssetChip*>(m_tokenChip)}) {
        chip->updateScale();
        chip->setGeometry(chipX, chipY, px(kChipWidth), px(kChipHeight));
        chip->raise();
        chipX -= px(kChipGap) + px(kChipWidth);
    }
}

// Called after something else was raised over the content area, so that the back, minimize and
// close controls stay reachable above the refresh cover and the load state.
void MembershipWindow::raiseTitleBar()
{
    for (QWidget* widget :
         {static_cast<QWidget*>(m_backStrip), static_cast<QWidget*>(m_windowControls),
          static_cast<QWidget*>(m_userInfoBar), static_cast<QWidget*>(m_consumeRecordButton),
          static_cast<QWidget*>(m_tokenChip), static_cast<QWidget*>(m_coinChip)}) {
        if (widget)
            widget->raise();
    }
}

// Places the banner and cards as one block, centred in the space below the title row. It also runs
// while parts are still missing, so each one is tested for null.
void MembershipWindow::layoutBody()
{
    const DesignScale::Scaler px(this);
    const int bodyWidth = px(kBodyWidth);
    const int x0 = (width() - bodyWidth) / 2;
    const int cardsHeight = px(kCardsHeight);
    const int top = px(kBodyTop);
    const int gap = px(kBodyGap);

    int bannerHeight = 0;
    if (m_banner) {
        m_banner->updateSize();
        // A banner without slides takes no height, and the cards are then centred alone.
        bannerHeight = m_banner->count() > 0 ? px(kBannerHeight) : 0;
    }
    int bannerY = 0;
    int cardsY = 0;
    if (bannerHeight > 0) {
        // Half of the height left over. For a height of 1000 at a scale of 1: (1000 - 590 - 25 -
        // 75 - 200) / 2 = 55, so the banner starts at 130 and the cards at 130 + 200 + 25 = 355.
        // In a low window the value turns negative and is cut to 0, which keeps the block from
        // sliding up under the title row.
        const int k = (height() - cardsHeight - gap - top - bannerHeight) / 2;
        bannerY = top + std::max(k, 0);
        cardsY = bannerY + bannerHeight + gap;
    } else {
        // The same height of 1000 without a banner gives (1000 - 590 - 75) / 2 = 167 in whole
        // numbers, and the cards start at 242.
        const int k = (height() - cardsHeight - top) / 2;
        cardsY = top + std::max(k, 0);
    }
    if (m_banner)
        m_banner->move(x0 + (bodyWidth - m_banner->width()) / 2, bannerY);
    if (m_cardsContainer)
        m_cardsContainer->setGeometry(x0, cardsY, bodyWidth, cardsHeight);
    if (m_freeCard) {
        m_freeCard->setFixedSize(px(kFreeCardWidth), cardsHeight);
        m_freeCard->update();
        m_freeCard->move(0, 0);
    }
    if (m_vipCard) {
        // The size is set before `updateLayout`, which places the card's children for the size it
        // has.
        m_vipCard->setFixedSize(px(kVipCardWidth), cardsHeight);
        m_vipCard->updateLayout();
        m_vipCard->update();
        m_vipCard->move(px(kVipCardLeft), 0);
    }
    centerLoadState();
}

void MembershipWindow::schedulePlansPush()
{
    // Several answers within one turn share a single push, which reads the members when it runs
    // and so shows the latest plans.
    if (m_plansPushQueued)
        return;
    m_plansPushQueued = true;
    // The cells are the dearest part of the page to build: they get a turn of the event loop of
    // their own, so that neither the page's start nor an answer holds the window for a frame.
    QTimer::singleShot(0, this, &MembershipWindow::pushPlans);
}

void MembershipWindow::pushPlans()
{
    // Cleared before the work, so plans that arrive later can queue a push of their own.
    m_plansPushQueued = false;
    if (!applyPlans())
        return;
    // Showing the new cells polishes each of them: that too gets a turn of its own.
    QTimer::singleShot(0, this, [this] {
        // If newer plans came in since, they have a push queued that will end here again; showing
        // is left to that one.
        if (!m_cardsDirty)
            showPlans();
    });
}

// Hands the stored plans to the cards and returns whether it did. It returns false when nothing is
// pending, as for a queued push whose plans `startContent` has already applied, or when the cards
// do not exist; in the latter case the dirty flag stays set.
bool MembershipWindow::applyPlans()
{
    if (!m_cardsDirty || !m_freeCard || !m_vipCard)
        return false;
    m_cardsDirty = false;
    // A null pointer tells the free card that there is no free plan; otherwise it gets the first
    // one of the list.
    m_freeCard->setGoodsInfo(m_freeCards.isEmpty() ? nullptr : &m_freeCards.first());
    m_vipCard->setPlans(m_paidCards);
    m_vipCard->setBgImageUrl(m_spuBgImageUrl);
    return true;
}

void MembershipWindow::showPlans()
{
    if (m_pageState == Content && m_cardsContainer)
        m_cardsContainer->setVisible(m_hasCards);
    // `updatePageState` does not end the refresh while plans are still waiting, so for an answer
    // with new plans it ends here, once they are in place.
    if (m_bannerLoaded && m_cardsLoaded)
        endRefresh();
}

void MembershipWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    // The content area is resized before the layouts, because the load state and the refresh cover
    // take their geometry from it.
    contentArea()->setGeometry(0, 0, width(), height());
    m_scaledBackground = QPixmap();
    layoutTitleBar();
    layoutBody();
    m_refreshBlocker->setGeometry(contentArea()->rect());
    // `layoutBody` may have raised the load state, so the cover goes back on top, and the title
    // row above it.
    if (m_refreshing) {
        m_refreshBlocker->raise();
        raiseTitleBar();
    }
}

void MembershipWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const WindowBase* host = qobject_cast<const WindowBase*>(window());
    QPainterPath path;
    // Corners are rounded only inside a WindowBase that does not fill the screen; in any other
    // host the page is painted as a full rectangle.
    if (!host || host->fillsScreen()) {
        path.addRect(QRectF(rect()));
    } else {
        path.addRoundedRect(QRectF(rect()), kRoundCorner, kRoundCorner);
        QPainterPath corners;
        corners.addRect(QRectF(rect()));
        corners = corners.subtracted(path);
        // Source mode replaces the pixels in the corners with transparent ones. Under the usual
        // SourceOver, painting with a transparent colour would change nothing, so that mode is
        // restored only afterwards.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillPath(corners, Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.setClipPath(path);

    if (m_background.isNull()) {
        painter.fillRect(rect(), Palette::kMembershipWindowBackdrop);
        return;
    }
    const double ratio = devicePixelRatioF();
    // Rounded up so that a fractional ratio leaves no bare strip: 1001 units at 1.25 are 1251.25,
    // hence 1252 device pixels.
    const QSize target(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // The expected size is compared, not the target, since a picture that covers the target
    // usually exceeds it on one side. A 1920x1080 picture for a 1600x1000 target becomes
    // 1777x1000.
    if (m_scaledBackground.isNull()
        || m_scaledBackground.size()
               != m_background.size().scaled(target, Qt::KeepAspectRatioByExpanding)) {
        // The last page's copy serves the next one of the same size: the page is one-shot, and
        // scaling the picture is the most a first paint would do.
        static QPixmap lastScaled;
        if (lastScaled.isNull()
            || lastScaled.size()
                   != m_background.size().scaled(target, Qt::KeepAspectRatioByExpanding)
            || lastScaled.devicePixelRatio() != ratio) {
            lastScaled = m_background.scaled(target, Qt::KeepAspectRatioByExpanding,
                                             Qt::SmoothTransformation);
            lastScaled.setDevicePixelRatio(ratio);
        }
        // QPixmap shares its data implicitly, so this copies a handle and not the pixels.
        m_scaledBackground = lastScaled;
    }
    // Size in logical units, as the painter expects. The part that overhangs is split evenly: 1777
    // in a width of 1600 is drawn from -88.5.
    const QSizeF logical = m_scaledBackground.deviceIndependentSize();
    painter.drawPixmap(QPointF((width() - logical.width()) / 2, (height() - logical.height()) / 2),
                       m_scaledBackground);
}

void MembershipWindow::onMaximizeButtonClicked()
{
    if (auto* host = qobject_cast<WindowBase*>(window()))
        host->toggleMaximized();
    // The button shows the state read back from the host, not an assumed result of the toggle.
    m_windowControls->setMaximizedState(hostMaximized());
}

void MembershipWindow::onCloseButtonClicked()
{
    // Listeners hear of the close before the host window goes. A page that is its own window emits
    // the signal and does not close itself.
    emit userClosed();
    if (window() != this)
        window()->close();
}

void MembershipWindow::onHostWindowStateChanged()
{
    m_windowControls->setMaximizedState(hostMaximized());
    // The repaint is needed because the host's state decides whether the corners are rounded.
    update();
}

void MembershipWindow::openConsumeRecords()
{
    reportClick(ElementId::OrderDetailBtn, PageId::SubscriptionPage,
                IHostWindow::pageSessionIn(this, int(PageId::SubscriptionPage)),
                m_service.buildCommerceReportParams(kMembershipScene, m_fromId, {}));
    // A records dialog that is already open is brought forward instead of opening a second one.
    // The click has been reported by then in both cases.
    if (auto* open = openOver<ConsumeRecordDialog>(this, OpenOverRule::Visible,
                                                   OpenOverReach::Descendants)) {
        open->raise();
        return;
    }
    auto* dialog = new ConsumeRecordDialog(m_service, this);
    dialog->show();
    dialog->raise();
}

// Loading

void MembershipWindow::startContent()
{
    const bool cached = renderFromCache();
    // With cached content the page stays usable to look at under the refresh cover, and the has
    // flags keep their cached values. The loaded flags are reset, so the refresh lasts until both
    // requests have answered. Without a cache the page falls back to the loading state.
    if (cached) {
        beginRefresh();
        ++m_requestGeneration;
        m_bannerLoaded = m_cardsLoaded = false;
    } else {
        resetForLoad();
    }
    loadOperatePosData();
    loadCardsData();
    // The cached plans go into their cells on this turn, before the page's first paint: the page
    // then paints once with all it shows, instead of once more for the cells.
    if (cached && applyPlans())
        showPlans();
}

bool MembershipWindow::isRefreshing() const
{
    return m_refreshing;
}

void MembershipWindow::beginRefresh()
{
    // The cover is shown before the page's first paint and stays: it stops catching clicks when
    // the refresh ends, since hiding it would paint the whole page once more for nothing it
    // shows.
    m_refreshing = true;
    m_refreshBlocker->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_refreshBlocker->setGeometry(contentArea()->rect());
    m_refreshBlocker->show();
    m_refreshBlocker->raise();
    // The cover spans the whole content area, so the title row has to be lifted above it again to
    // take clicks.
    raiseTitleBar();
}

void MembershipWindow::endRefresh()
{
    m_refreshing = false;
    m_refreshBlocker->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void MembershipWindow::resetForLoad()
{
    // From here on, answers to requests sent under the previous number are dropped by their
    // callbacks.
    ++m_requestGeneration;
    m_bannerLoaded = m_hasBanner = m_cardsLoaded = m_hasCards = false;
    m_pageState = Loading;
    m_loadStateWidget->setState(LoadStateWidget::State::Loading);
    // Shown before it is centred, because `centerLoadState` returns early for a hidden widget.
    m_loadStateWidget->show();
    centerLoadState();
}

void MembershipWindow::takePlans(const commerce::MonthlyGoodsItem& item)
{
    // The server mostly answers what the cards already show: their cells and pictures stay, but
    // a new plan list, the one after a purchase too, starts again at the first plan, unticked.
    if (m_vipCard && !m_cardsDirty && m_vipCard->planCells().size() > 0
        && item.spuBgImageUrl == m_spuBgImageUrl && item.freeCards == m_freeCards
        && item.paidCards == m_paidCards) {
        m_spuDesc = item.spuDesc;
        m_vipCard->setPlans(m_paidCards);
        return;
    }
    m_spuDesc = item.spuDesc;
    m_spuBgImageUrl = item.spuBgImageUrl;
    m_freeCards = item.freeCards;
    m_paidCards = item.paidCards;
    m_cardsDirty = true;
    schedulePlansPush();
}

// Fills the page from the goods and banner caches and returns false when neither is found. One of
// them is enough to show content.
bool MembershipWindow::renderFromCache()
{
    commerce::MonthlyGoodsItem goods;
    const bool goodsFound = CommerceService::loadMembershipGoodsCache(goods);
    CommerceService::BannerMap banners;
    const bool bannerFound = CommerceService::loadMembershipBannerCache({kBannerPos}, banners);
    if (goodsFound) {
        // The cards must exist before `takePlans`, whose later push does nothing without them.
        ensurePlanCards();
        takePlans(goods);
        m_hasCards = true;
    }
    if (!goodsFound && !bannerFound)
        return false;
    const auto slides = banners.find(int(kBannerPos));
    if (bannerFound && slides != banners.end() && !slides->second.empty()) {
        applyBannerData(slides->second);
        m_hasBanner = true;
    }
    m_pageState = Content;
    applyPageState();
    writeLog(LogInfo, kTag, "MembershipWindow: 已用缓存渲染主体内容，后台刷新中");
    return true;
}

void MembershipWindow::loadOperatePosData()
{
    const std::uint64_t generation = m_requestGeneration;
    // The callbacks may run after the page is destroyed, so they hold a QPointer and test it
    // before they read the generation.
    QPointer<MembershipWindow> self(this);
    const auto current = [self, generation] {
        return self && self->m_requestGeneration == generation;
    };
    m_service.fetchOperatePosData(
        {kBannerPos},
        [self, current](const CommerceService::BannerMap& map) {
            if (!current())
                return;
            const auto slides = map.find(int(kBannerPos));
            if (slides == map.end() || slides->second.empty()) {
                writeLog(LogInfo, kTag, "loadOperatePosData: 无 banner 数据");
                // An answer without slides still counts as loaded. Otherwise the page could wait
                // in the loading state forever when the cards have nothing either.
                self->m_hasBanner = false;
                self->m_bannerLoaded = true;
            } else {
                self->m_hasBanner = true;
                self->m_bannerLoaded = true;
                self->applyBannerData(slides->second);
            }
            self->updatePageState();
        },
        [self, current](int code, const QString& message) {
            if (!current())
                return;
            writeLog(LogWarning, kTag, "loadOperatePosData 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
            // A failure is an answer too: the loaded flag is set, so the page can leave the
            // loading state and the refresh can end.
            self->m_hasBanner = false;
            self->m_bannerLoaded = true;
            self->updatePageState();
        });
}

// Requests the plans for the current generation. It also runs after a purchase without a new
// generation or a loading state, so the old plans stay on show until the answer comes.
void MembershipWindow::loadCardsData()
{
    const std::uint64_t generation = m_requestGeneration;
    QPointer<MembershipWindow> self(this);
    const auto current = [self, generation] {
        return self && self->m_requestGeneration == generation;
    };
    m_service.fetchMonthlyGoods(
        [self, current](const commerce::MonthlyGoodsItem& item) {
            if (!current())
                return;
            writeLog(LogInfo, kTag, "loadCardsData 成功: freeCards=%d paidCards=%d",
                     int(item.freeCards.size()), int(item.paidCards.size()));
            // An answer without paid plans leaves the stored lists and the cards as they are; the
            // container is hidden through `m_hasCards` instead.
            if (!item.paidCards.isEmpty()) {
                self->ensurePlanCards();
                self->takePlans(item);
            }
            self->m_hasCards = !item.paidCards.isEmpty();
            self->m_cardsLoaded = true;
            self->updatePageState();
        },
        [self, current](int code, const QString& message) {
            if (!current())
                return;
            writeLog(LogWarning, kTag, "loadCardsData 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
            self->m_hasCards = false;
            self->m_cardsLoaded = true;
            self->updatePageState();
        });
}

void MembershipWindow::updatePageState()
{
    if (m_bannerLoaded && m_cardsLoaded && !m_cardsDirty)
        endRefresh();
    if (m_hasBanner || m_hasCards)
        m_pageState = Content;
    else
        m_pageState = m_bannerLoaded && m_cardsLoaded ? Failed : Loading;
    applyPageState();
}

void MembershipWindow::applyPageState()
{
    switch (m_pageState) {
    case Loading:
    case Failed:
        if (m_banner)
            m_banner->hide();
        if (m_cardsContainer)
            m_cardsContainer->hide();
        m_loadStateWidget->setState(m_pageState == Loading ? LoadStateWidget::State::Loading
                                                           : LoadStateWidget::State::Failed);
        centerLoadState();
        break;
    case Content:
        m_loadStateWidget->setState(LoadStateWidget::State::Hidden);
        m_loadStateWidget->hide();
        if (m_banner)
            m_banner->setVisible(m_hasBanner);
        // The VIP card needs no null check of its own, since it is created and cleared together
        // with the container.
        if (m_cardsContainer)
            // New plans wait for their turn behind the ones already shown, never blank.
            m_cardsContainer->setVisible(m_hasCards
                                         && (!m_cardsDirty || !m_vipCard->planCells().isEmpty()));
        layoutBody();
        break;
    }
}

void MembershipWindow::centerLoadState()
{
    // `isHidden` reports an explicit hide, so the widget is also centred while the page itself is
    // not yet on screen, when `isVisible` would be false.
    if (m_loadStateWidget->isHidden())
        return;
    const QSize hint = m_loadStateWidget->sizeHint();
    m_loadStateWidget->setGeometry((contentArea()->width() - hint.width()) / 2,
                                   (contentArea()->height() - hint.height()) / 2, hint.width(),
                                   hint.height());
    m_loadStateWidget->raise();
    raiseTitleBar();
}

void MembershipWindow::reload()
{
    writeLog(LogInfo, kTag, "MembershipWindow 失败重试：重新加载主体数据");
    // The banner goes at once; picture callbacks still under way find the null pointer and return.
    delete m_banner;
    m_banner = nullptr;
    if (m_cardsContainer) {
        // Both cards are children of the container and die with it, so their pointers are cleared
        // first.
        m_freeCard = nullptr;
        m_vipCard = nullptr;
        delete m_cardsContainer;
        m_cardsContainer = nullptr;
    }
    resetForLoad();
    loadOperatePosData();
    loadCardsData();
}

// Creates the container and both cards on first need, and again after a `reload`. The container
// starts hidden, and `applyPageState` or `showPlans` decides when it appears.
void MembershipWindow::ensurePlanCards()
{
    if (m_cardsContainer)
        return;
    m_cardsContainer = new QWidget(contentArea());
    m_cardsContainer->setObjectName(QStringLiteral("cardsContainer"));
    m_freeCard = new MembershipFreeCard(m_service, m_fromId, m_cardsContainer);
    m_vipCard = new MembershipVipCard(m_service, m_fromId, m_cardsContainer);
    connect(m_vipCard, &MembershipVipCard::subscribeClicked, this,
            &MembershipWindow::onSubscribeClicked);
    m_cardsContainer->hide();
}

void MembershipWindow::applyBannerData(const std::vector<commerce::BannerDataItem>& items)
{
    QList<MembershipSubscriptionBanner::BannerItem> slides;
    for (const commerce::BannerDataItem& item : items) {
        MembershipSubscriptionBanner::BannerItem slide;
        slide.imageUrl = QUrl(item.pic, QUrl::TolerantMode);
        slide.jumpUrl = QUrl(item.jumpUrl, QUrl::TolerantMode);
        slide.exposeStatUrls = item.exposeStatUrls;
        slide.clickStatUrls = item.clickStatUrls;
        slide.materialId = item.materialId;
        slide.ruleId = item.ruleId;
        slides.append(slide);
    }
    if (!m_banner) {
        m_banner = new MembershipSubscriptionBanner(m_service, m_fromId, contentArea());
        m_banner->hide();
    }
    // Pictures are matched to slides by index, so a late one from an earlier set could land on the
    // wrong slide. Each call takes a new number, and callbacks with an older one return.
    const std::uint64_t generation = ++m_bannerGeneration;
    m_banner->setBanners(slides);
    QPointer<MembershipWindow> self(this);
    for (int i = 0; i < slides.size(); ++i) {
        const QString source = slides[i].imageUrl.toString();
        // A slide without a picture address keeps its place in the list, so the indexes of the
        // others still match.
        if (source.isEmpty())
            continue;
        loadPixmap(ImageRequest::fromSource(source), this,
                   [self, generation, i](const QPixmap& pixmap, const ImageResult&) {
                       if (!self || !self->m_banner || self->m_bannerGeneration != generation)
                           return;
                       self->m_banner->setItemPixmap(i, pixmap);
                   });
    }
}

bool MembershipWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A press on the cover is consumed and answered with a toast. Once the refresh has ended the
    // cover lets the mouse through, and this test fails as well.
    if (watched == m_refreshBlocker && m_refreshing && event->type() == QEvent::MouseButtonPress) {
        ToastWidget::show(this, QStringLiteral("数据更新中，请稍后再试"), kToastMs, false);
        return true;
    }
    return BaseWidget::eventFilter(watched, event);
}

// Ordering

void MembershipWindow::onSubscribeClicked(const commerce::MonthlyGoodsInfo& plan)
{
    // Copied because the order callbacks use the id after this call has returned.
    const QString goodsId = plan.goodsId;
    // One order at a time: the flag is set before the request and cleared in both callbacks, so a
    // second click in between is logged and dropped.
    if (m_orderInProgress) {
        writeLog(LogWarning, kTag, "下单进行中，忽略重复点击 goodsId=%s", qUtf8Printable(goodsId));
        return;
    }
    m_orderInProgress = true;
    writeLog(LogInfo, kTag, "开始下单 goodsId=%s", qUtf8Printable(goodsId));
    // The same string goes into the payment report and the order, so that the two carry an equal
    // value.
    const std::string attach = CommerceService::buildOrderAttach();
    auto params = m_service.buildCommerceReportParams(kMembershipScene, m_fromId, attach);
    params[paramKeyName(ReportParamKey::SkuId)] = goodsId.toStdString();
    reportLaunchPayment(PageId::SubscriptionPage, std::move(params));
    // The loading widget is put on the host window, which may destroy it before the order ends;
    // the QPointer then turns null and `closeLoading` does nothing.
    QPointer<LoadingWidget> loading = LoadingWidget::showOn(window(), QStringLiteral("购买中..."));

    QPointer<MembershipWindow> self(this);
    const auto closeLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    m_service.createOrder(
        goodsId, 1, std::to_string(m_fromId), attach,
        [self, goodsId, closeLoading] {
            // Runs before the test of the page, so the loading widget also goes away when the page
            // was destroyed during the order.
            closeLoading();
            if (!self) {
                writeLog(LogInfo, kTag, "下单成功但窗口已销毁 goodsId=%s", qUtf8Printable(goodsId));
                return;
            }
            self->m_orderInProgress = false;
            writeLog(LogInfo, kTag, "下单成功 goodsId=%s", qUtf8Printable(goodsId));
            ToastWidget::show(self, QStringLiteral("购买成功"), kToastMs, false);
            // The purchase changes what the page shows: the new privilege infos come back through
            // `applyPrivilegeInfos`, and the plans are fetched again below.
            self->m_service.fetchPrivilegeInfos({}, {});
            self->loadCardsData();
        },
        [self, goodsId, closeLoading](int code, const QString& message) {
            closeLoading();
            if (!self)
                return;
            self->m_orderInProgress = false;
            writeLog(LogWarning, kTag, "下单失败 goodsId=%s code=%d msg=%s",
                     qUtf8Printable(goodsId), code, qUtf8Printable(message));
            if (code != kPayClosedCode)
                ToastWidget::show(self, QStringLiteral("购买失败，请稍后再试"), kToastMs, false);
        });
}
