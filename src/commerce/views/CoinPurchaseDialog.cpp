/*
 * Sells coins from a panel of goods cards over its parent. loadPageData shows cached goods or a
 * loading state and then fetches; each result is stored in the members and drawn by applyPageData,
 * which rebuilds the cards and calls relayout. A purchase leads to createOrder and, on success, to
 * a silent reload. Service callbacks hold the dialog through a QPointer, since it can be closed
 * while a request runs. Card exposures are reported after a rebuild, when the dialog is shown, and
 * once scrolling comes to rest.
 */
#include "commerce/views/CoinPurchaseDialog.h"

#include "commerce/CommerceService.h"
#include "commerce/views/MembershipCoinPurchaseCard.h"
#include "commerce/views/ShopStyle.h"
#include "core/log/Log.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr char kTag[] = "Commerce";
// The one failure code that ends an order without a toast.
constexpr int kUserCancelled = -9001;
// The dialog size at which the panel has its design size. A dialog of 960 by 540 gives it half of
// that, unless the smallest panel size is larger.
constexpr double kDesignWidth = 1920.0;
constexpr double kDesignHeight = 1080.0;
constexpr char kPanelImage[] = ":/Lumiaro/resources/commerce_panel_bg.png";
constexpr char kTitleImage[] = ":/Lumiaro/resources/title_coin_purchase.png";
constexpr char kCloseIcon[] = ":/Lumiaro/resources/titlebar_close_white.png";

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where a bare cast would give 2 and -2.
int roundAway(double value)
{
    return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
}

}

CoinPurchaseDialog::CoinPurchaseDialog(CommerceService& service, QWidget* parent, int scene,
                                       int from)
    : OverlayDialog(parent)
    , m_service(service)
    , m_scene(scene)
    , m_from(from)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground, false);
    m_exposureTimer.setSingleShot(true);
    m_exposureTimer.setInterval(kExposureDelayMs);
    connect(&m_exposureTimer, &QTimer::timeout, this, &CoinPurchaseDialog::reportCardExposures);
    // The widgets must exist before relayout places them, and loadPageData comes after both
    // because it may draw the cached goods at once.
    buildUi();
    relayout();
    m_noticeBar->hide();
    m_divider->hide();
    loadPageData();
    reportExpose(ElementId::None, PageId::RechargeWindow,
                 m_service.pageSession(int(PageId::RechargeWindow)), reportParams());
    writeLog(LogInfo, kTag, "CoinPurchaseDialog 打开 (%dx%d)", width(), height());
}

CoinPurchaseDialog::~CoinPurchaseDialog() = default;

QWidget* CoinPurchaseDialog::panel() const
{
    return m_panel;
}

// Returns a new map on each call, so a caller can add its own keys, such as the goods id, without
// touching other reports.
std::map<std::string, std::string> CoinPurchaseDialog::reportParams() const
{
    return m_service.buildCommerceReportParams(m_scene, m_from, {});
}

void CoinPurchaseDialog::buildUi()
{
    m_panel = new QLabel(this);
    m_panel->setPixmap(QPixmap(QString::fromLatin1(kPanelImage)));
    m_panel->setScaledContents(true);
    m_content = new QWidget(m_panel);
    m_content->setStyleSheet(ShopStyle::coinPurchaseContent());
    m_content->show();
    m_loadState = new LoadStateWidget(m_content);
    connect(m_loadState, &LoadStateWidget::retryClicked, this, &CoinPurchaseDialog::loadPageData);
    m_busyOverlay = new QWidget(m_content);
    m_busyOverlay->hide();
    // The filter lets the dialog answer presses on the overlay, which covers the cards while
    // cached goods are being refreshed.
    m_busyOverlay->installEventFilter(this);
    m_closeButton = new QPushButton(m_content);
    m_closeButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon)));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFlat(true);
    m_closeButton->setStyleSheet(StyleSheet::closeButton(4));
    connect(m_closeButton, &QPushButton::clicked, this, &CoinPurchaseDialog::closeAndDelete);
    m_title = new QLabel(m_content);
    m_title->setAttribute(Qt::WA_TranslucentBackground);
    m_title->setStyleSheet(ShopStyle::coinPurchaseTitle());
    // The unscaled picture is kept, so that each relayout scales from the source and not from an
    // earlier result.
    if (const QPixmap title = ImagePixmapCache::loadLocal(QString::fromLatin1(kTitleImage));
        !title.isNull())
        m_titlePixmap = title;
    m_noticeBar = new QWidget(m_content);
    m_noticeBar->setAttribute(Qt::WA_TranslucentBackground);
    m_noticeBar->setObjectName(QStringLiteral("coinNotifyBar"));
    auto* noticeLayout = new QVBoxLayout(m_noticeBar);
    noticeLayout->setContentsMargins({});
    m_noticeLabel = new QLabel(m_noticeBar);
    m_noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    noticeLayout->addWidget(m_noticeLabel);
    m_divider = new QWidget(m_content);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_scrollArea = new QScrollArea(m_content);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // relayout sets the container's size from the number of rows, so the scroll area must not
    // stretch it.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_cardContainer = new QWidget;
    m_cardContainer->setStyleSheet(ShopStyle::coinPurchaseCards());
    // The scroll area takes ownership of the container here, which is why it was made without a
    // parent.
    m_scrollArea->setWidget(m_cardContainer);
    // Each scroll step restarts the single-shot timer, so exposures are checked once the position
    // has rested for the delay. The overload without arguments is chosen on purpose: start(int)
    // would take the scroll position as its interval.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, &m_exposureTimer,
            qOverload<>(&QTimer::start));
}

// Called from the close button's signal and from the dialog's own mouse handler, so the object has
// to live until control is back in the event loop.
void CoinPurchaseDialog::closeAndDelete()
{
    close();
    deleteLater();
}

// Starts the page over; the load state's retry button comes here too. The flags are cleared first
// because applyPageData tests empty and failed before it looks at the goods.
void CoinPurchaseDialog::loadPageData()
{
    writeLog(LogInfo, kTag, "CoinPurchaseDialog: 开始拉取星币商品");
    m_loadFailed = false;
    m_goodsEmpty = false;
    m_goodsLoaded = false;
    // The cache is tried at most once. A retry shows the loading state instead and waits for the
    // service.
    const bool tryCache = std::exchange(m_tryCacheOnLoad, false);
    if (tryCache && renderFromCache()) {
        // Shown only after renderFromCache, whose applyPageData hides the overlay. It keeps
        // presses off the cached cards until the fetch answers, and the close button is raised
        // above it so that the dialog can still be closed.
        m_busyOverlay->setGeometry(m_content->rect());
        m_busyOverlay->show();
        m_busyOverlay->raise();
        m_closeButton->raise();
    } else {
        m_loadState->setLoadingText(QStringLiteral("加载中..."));
        m_loadState->setState(LoadStateWidget::State::Loading);
        m_noticeBar->hide();
        m_divider->hide();
        clearCards();
    }
    const QPointer<CoinPurchaseDialog> self(this);
    m_service.fetchCoinGoods(
        [self](const commerce::CoinGoodsItem& item) {
            if (!self)
                return;
            if (!item.goodsInfos.isEmpty()) {
                self->m_goodsLoaded = true;
                self->m_spuDesc = item.spuDesc;
                self->m_goodsInfos = item.goodsInfos;
                writeLog(LogInfo, kTag, "fetchCoinGoods 成功: goods=%d",
                         int(item.goodsInfos.size()));
            } else {
                // An answer without goods is kept apart from a failed request: it gets its own
                // text, while a failure puts the load state into Failed.
                self->m_goodsLoaded = false;
                self->m_goodsEmpty = true;
                writeLog(LogWarning, kTag, "fetchCoinGoods 返回空数据");
            }
            self->applyPageData();
        },
        [self](int code, const QString& message) {
            if (!self)
                return;
            self->m_goodsLoaded = false;
            self->m_loadFailed = true;
            writeLog(LogWarning, kTag, "fetchCoinGoods 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
            self->applyPageData();
        });
}

// A cache that cannot be read or holds no goods counts as none, and then no member is changed.
bool CoinPurchaseDialog::renderFromCache()
{
    commerce::CoinGoodsItem cached;
    if (!CommerceService::loadCoinPurchaseCache(cached) || cached.goodsInfos.isEmpty())
        return false;
    m_spuDesc = cached.spuDesc;
    m_goodsInfos = cached.goodsInfos;
    m_goodsLoaded = true;
    applyPageData();
    writeLog(LogInfo, kTag, "CoinPurchaseDialog: 已用缓存渲染购买页，后台刷新中");
    return true;
}

// Draws whatever the members hold, for the cache, the fetch and the silent reload alike. Empty is
// tested first, then failed, then loaded. Every path ends in relayout, because the cards and the
// scroll area's top depend on what was decided here.
void CoinPurchaseDialog::applyPageData()
{
    m_busyOverlay->hide();
    if (m_goodsEmpty) {
        m_loadState->setLoadingText(QStringLiteral("暂无数据，请稍后再试"));
        m_loadState->setState(LoadStateWidget::State::Loading);
        m_noticeBar->hide();
        m_divider->hide();
        clearCards();
        relayout();
        return;
    }
    if (m_loadFailed) {
        m_loadState->setState(LoadStateWidget::State::Failed);
        m_noticeBar->hide();
        m_divider->hide();
        clearCards();
        relayout();
        return;
    }
    m_loadState->setState(LoadStateWidget::State::Hidden);
    bool made = false;
    if (m_goodsLoaded) {
        if (!m_spuDesc.isEmpty()) {
            m_noticeLabel->setText(m_spuDesc);
            m_noticeBar->show();
            m_divider->show();
            // Only stored here; relayout moves the scroll area. Without a notice the cards take
            // the place set for that case.
            m_scrollTop = kScrollTopWithNotice;
        } else {
            m_noticeBar->hide();
            m_divider->hide();
            m_scrollTop = kScrollTopWithoutNotice;
        }
        // The cards are made in the order of m_goodsInfos, so card i shows goods i.
        // reportCardExposures relies on this.
        clearCards();
        for (const commerce::CoinGoodsInfos& goods : m_goodsInfos) {
            auto* card = new MembershipCoinPurchaseCard(m_cardContainer);
            card->setCoinGoodsInfo(goods);
            card->show();
            connect(card, &MembershipCoinPurchaseCard::purchaseClicked, this,
                    &CoinPurchaseDialog::onPurchaseClicked);
            m_cards.append(card);
        }
        made = !m_cards.isEmpty();
    }
    relayout();
    // Reported only after relayout, because new cards have no final geometry before it and the
    // visible share is measured from that.
    if (made)
        reportCardExposures();
}

// The exposure set holds card indices, so it has to be emptied with the cards. After a rebuild the
// new cards are counted afresh.
void CoinPurchaseDialog::clearCards()
{
    qDeleteAll(m_cards);
    m_cards.clear();
    m_exposedCards.clear();
}

// Reports each card once per rebuild, when more than half of its area is in view. The scroll bar
// values give the viewport's place inside the container, in the same coordinates as the cards'
// geometry.
void CoinPurchaseDialog::reportCardExposures()
{
    if (!m_scrollArea || m_cards.isEmpty())
        return;
    const QRect visible(m_scrollArea->horizontalScrollBar()->value(),
                        m_scrollArea->verticalScrollBar()->value(),
                        m_scrollArea->viewport()->width(), m_scrollArea->viewport()->height());
    for (int i = 0; i < m_cards.size(); ++i) {
        if (m_exposedCards.contains(i))
            continue;
        const QRect card = m_cards[i]->geometry();
        const qint64 area = qint64(card.width()) * card.height();
        const QRect seen = card.intersected(visible);
        // Exactly half is not enough: a card of 300 by 316 has 94800 pixels, so 158 visible rows
        // (47400) do not count and 159 rows (47700) do.
        if (area <= 0 || qint64(seen.width()) * seen.height() <= area / 2)
            continue;
        m_exposedCards.insert(i);
        if (i < m_goodsInfos.size()) {
            auto params = reportParams();
            params["sku_id"] = m_goodsInfos[i].goodsId.toStdString();
            reportExpose(ElementId::Sku, PageId::RechargeWindow,
                         m_service.pageSession(int(PageId::RechargeWindow)), params);
        }
    }
}

void CoinPurchaseDialog::onPurchaseClicked(const commerce::CoinGoodsInfos& info)
{
    // One order at a time: the flag is set before the order starts, and both callbacks clear it
    // while the dialog lives.
    if (m_orderPending) {
        writeLog(LogWarning, kTag, "下单进行中，忽略重复点击 goodsId=%s",
                 qUtf8Printable(info.goodsId));
        return;
    }
    m_orderPending = true;
    auto params = reportParams();
    params["sku_id"] = info.goodsId.toStdString();
    reportClick(ElementId::Sku, PageId::RechargeWindow,
                m_service.pageSession(int(PageId::RechargeWindow)), params);
    // The same id goes into the payment report and the order, so the two can be matched.
    const std::string traceId = CommerceService::buildOrderAttach();
    auto payment = params;
    payment["trace_id"] = traceId;
    reportLaunchPayment(PageId::RechargeWindow, payment);
    writeLog(LogInfo, kTag, "开始下单 goodsId=%s", qUtf8Printable(info.goodsId));
    // Placed on the window, so it may outlive this dialog or be destroyed before the order ends;
    // endLoading therefore checks the pointer.
    const QPointer<LoadingWidget> loading(
        LoadingWidget::showOn(window(), QStringLiteral("购买中...")));
    const QPointer<CoinPurchaseDialog> self(this);
    const QString goodsId = info.goodsId;
    auto endLoading = [loading] {
        if (loading) {
            loading->close();
            loading->deleteLater();
        }
    };
    m_service.createOrder(
        goodsId, 1, std::to_string(m_from), traceId,
        [self, endLoading, goodsId] {
            // Runs before the dialog is checked, so that the loading widget goes away even if the
            // dialog was closed during the order.
            endLoading();
            if (!self) {
                writeLog(LogInfo, kTag, "下单成功但弹窗已销毁 goodsId=%s", qUtf8Printable(goodsId));
                return;
            }
            self->m_orderPending = false;
            writeLog(LogInfo, kTag, "下单成功 goodsId=%s", qUtf8Printable(goodsId));
            ToastWidget::show(self, QStringLiteral("充值成功"), ToastWidget::kDefaultDurationMs,
                              false);
            // The results are not used here, hence the empty callbacks.
            self->m_service.fetchPrivilegeInfos({}, {});
            self->reloadPageDataSilently();
        },
        [self, endLoading, goodsId](int code, const QString& message) {
            endLoading();
            if (!self)
                return;
            self->m_orderPending = false;
            writeLog(LogWarning, kTag, "下单失败 goodsId=%s code=%d msg=%s",
                     qUtf8Printable(goodsId), code, qUtf8Printable(message));
            if (code != kUserCancelled)
                ToastWidget::show(self, QStringLiteral("购买失败，请稍后再试"),
                                  ToastWidget::kDefaultDurationMs, false);
        });
}

// Fetches again without a loading state, so the present cards stay usable. Only an answer with
// goods replaces the page; an empty one or a failure is logged and changes nothing.
void CoinPurchaseDialog::reloadPageDataSilently()
{
    writeLog(LogInfo, kTag, "CoinPurchaseDialog: 静默刷新星币商品");
    const QPointer<CoinPurchaseDialog> self(this);
    m_service.fetchCoinGoods(
        [self](const commerce::CoinGoodsItem& item) {
            if (!self)
                return;
            if (item.goodsInfos.isEmpty()) {
                writeLog(LogWarning, kTag, "静默刷新 fetchCoinGoods 返回空数据，保持当前 UI");
                return;
            }
            self->m_goodsLoaded = true;
            // Cleared along with the new data, because a leftover flag would make applyPageData
            // draw the empty or failed page.
            self->m_goodsEmpty = false;
            self->m_loadFailed = false;
            self->m_spuDesc = item.spuDesc;
            self->m_goodsInfos = item.goodsInfos;
            writeLog(LogInfo, kTag, "静默刷新 fetchCoinGoods 成功: goods=%d",
                     int(item.goodsInfos.size()));
            self->applyPageData();
        },
        [self](int code, const QString& message) {
            if (!self)
                return;
            writeLog(LogWarning, kTag, "静默刷新 fetchCoinGoods 失败: code=%d msg=%s", code,
                     qUtf8Printable(message));
        });
}

bool CoinPurchaseDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_busyOverlay && event->type() == QEvent::MouseButtonPress) {
        // Returning true ends the press here, so it gets no further than the toast.
        ToastWidget::show(this, QStringLiteral("数据更新中，请稍后再试"),
                          ToastWidget::kDefaultDurationMs, false);
        return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Three zones: a press outside the panel closes the dialog, one on the panel's border around the
// content is swallowed, and one inside the content takes the default handling.
void CoinPurchaseDialog::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (!m_panel->geometry().contains(point)) {
        closeAndDelete();
        return;
    }
    // The content's position is relative to the panel, while the press is in the dialog's
    // coordinates, so it is mapped first.
    const QRect content(m_panel->mapTo(this, m_content->pos()), m_content->size());
    if (!content.contains(point)) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CoinPurchaseDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
}

void CoinPurchaseDialog::showEvent(QShowEvent* event)
{
    OverlayDialog::showEvent(event);
    // Cards drawn before the dialog was shown are measured again; those already reported are
    // skipped.
    if (!m_cards.isEmpty())
        reportCardExposures();
}

// Places everything from the dialog's present size, so it can be called at any time after buildUi.
// The panel is fitted first, and the factor from its width then scales all design sizes inside it.
void CoinPurchaseDialog::relayout()
{
    const int w = width();
    const int h = height();
    if (w < 1 || h < 1 || !m_panel)
        return;
    const double ratio = double(kPanelWidth) / kPanelHeight;
    int w0 = roundAway(w * kPanelWidth / kDesignWidth);
    int h0 = roundAway(h * kPanelHeight / kDesignHeight);
    // Keeps the design proportions by shrinking the side that is too long: a width too great for
    // its height is cut back, otherwise the height follows from the width.
    if (double(w0) / h0 > ratio)
        w0 = roundAway(h0 * ratio);
    else
        h0 = roundAway(w0 / ratio);
    // Never below its smallest size: on a smaller dialog it stays centred and overflows.
    const int panelWidth = std::max(w0, kSmallestPanelWidth);
    const int panelHeight = std::max(h0, kSmallestPanelHeight);
    m_panel->setFixedSize(panelWidth, panelHeight);
    m_panel->move((w - panelWidth) / 2, (h - panelHeight) / 2);

    const double l = double(panelWidth) / kPanelWidth;
    auto s = [l](double n) { return roundAway(n * l); };
    m_content->setFixedSize(s(1300), s(800));
    m_content->move((panelWidth - m_content->width()) / 2, (panelHeight - m_content->height()) / 2);

    const QSize hint = m_loadState->sizeHint();
    m_loadState->setGeometry((m_content->width() - hint.width()) / 2,
                             (m_content->height() - hint.height()) / 2, hint.width(),
                             hint.height());
    m_loadState->raise();

    // The button never gets smaller than 24 pixels. At half size s(19) is 10, so 24 is used, and
    // its left edge is 650 - 24 - 16 = 610, which keeps the right margin.
    const int close = std::max(24, s(19));
    m_closeButton->setFixedSize(close, close);
    m_closeButton->setIconSize({close, close});
    m_closeButton->move(s(1300) - close - s(31), s(32));
    m_closeButton->raise();

    m_title->setFixedSize(s(172), s(51));
    m_title->move(s(49), s(35));
    m_title->raise();
    if (!m_titlePixmap.isNull()) {
        const double dpr = devicePixelRatioF();
        // The target is in physical pixels, rounded up, and the ratio set afterwards brings it
        // back to the label's size.
        QPixmap title =
            m_titlePixmap.scaled(int(std::ceil(s(172) * dpr)), int(std::ceil(s(51) * dpr)),
                                 Qt::KeepAspectRatio, Qt::SmoothTransformation);
        title.setDevicePixelRatio(dpr);
        m_title->setPixmap(title);
    }

    m_noticeBar->setFixedSize(s(1194), s(59));
    m_noticeBar->move(s(53), s(75));
    m_noticeBar->setStyleSheet(ShopStyle::coinNoticeBar());
    m_noticeLabel->setStyleSheet(ShopStyle::coinNoticeLabel(std::max(10, s(16))));
    m_noticeBar->raise();

    // A small panel would round the line's height down to 0, so it is held at 1 pixel or more.
    m_divider->setGeometry(s(53), s(134), s(1194), std::max(1, roundAway(l)));
    m_divider->setStyleSheet(StyleSheet::fadingLine(Palette::kWhite));

    const int cardWidth = s(1200) / kColumns;
    const int cardHeight = s(632) / 2;
    // Rounds up, so a part-filled last row counts: with 4 columns, say, 9 cards need (9 + 3) / 4 =
    // 3 rows.
    const int rows = (int(m_cards.size()) + kColumns - 1) / kColumns;
    // The height is twice the rounded card height and not s(632), which may be odd; this way
    // exactly two rows fit without a stray pixel of a third.
    m_scrollArea->setGeometry(s(40), roundAway(m_scrollTop * l), s(1200), 2 * cardHeight);
    m_cardContainer->setFixedSize(s(1200), cardHeight * rows);
    m_scrollArea->setStyleSheet(ShopStyle::coinPurchaseScrollArea(
        std::max(3, s(6)), std::max(1, s(3)), std::max(16, s(30))));
    for (int j = 0; j < m_cards.size(); ++j) {
        MembershipCoinPurchaseCard* card = m_cards[j];
        card->setFixedSize(cardWidth, cardHeight);
        // The remainder is the column and the quotient the row: with 4 columns, card 5 goes to
        // column 1 of row 1, counted from 0.
        card->move((j % kColumns) * cardWidth, (j / kColumns) * cardHeight);
        card->show();
        card->raise();
    }

    m_busyOverlay->setGeometry(0, 0, s(1300), s(800));
    // The raise calls above have put other widgets over the overlay. It goes back on top, and then
    // the close button above it.
    if (m_busyOverlay->isVisible()) {
        m_busyOverlay->raise();
        m_closeButton->raise();
    }
}
