/*
 * Lays out a panel with two record lists and stands between them and the service. A list asks for
 * a page through its load-more handler, the dialog sends the request, and the reply goes back to
 * the same list as rows and then a page result, or as a failure with a toast. Switching tabs
 * raises m_requestGeneration, so that replies to earlier requests are dropped. Sizes derive from
 * m_uiScale, which updateLayout() works out again after a resize or a change of notice.
 */
#include "commerce/views/ConsumeRecordDialog.h"

#include "commerce/CommerceService.h"
#include "commerce/views/ConsumeRecordTabCharge.h"
#include "commerce/views/ConsumeRecordTabConsume.h"
#include "commerce/views/ShopStyle.h"
#include "core/log/Log.h"
#include "proto/commerce_proxy.pb.h"
#include "sdk/pharox/Events.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr char kTag[] = "Commerce";
constexpr int kReportScene = 5;
constexpr int kReportFrom = 5;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. The cast alone would cut
// towards zero.
int roundAway(double value)
{
    return static_cast<int>(value >= 0 ? value + 0.5 : value - 0.5);
}

std::map<std::string, std::string> reportParams(const CommerceService& service)
{
    return service.buildCommerceReportParams(kReportScene, kReportFrom, {});
}

std::string recordsSession(const CommerceService& service)
{
    return service.pageSession(int(PageId::OrderDetailPanel));
}

}

ConsumeRecordDialog::ConsumeRecordDialog(CommerceService& service, QWidget* parent)
    : OverlayDialog(parent)
    , m_service(service)
{
    initUI();
    updateLayout();
    writeLog(LogInfo, kTag, "ConsumeRecordDialog 打开 (%dx%d)", width(), height());
    reportExpose(ElementId::None, PageId::OrderDetailPanel, recordsSession(m_service),
                 reportParams(m_service));
    // m_currentTab starts at -1, so this counts as a change and loads the first page. It follows
    // updateLayout() so that the list gets the scale of the actual size.
    switchTab(0);
}

// Turns pixels of the 1000 wide design into screen pixels: with a panel 500 wide the scale is 0.5,
// and r(35) gives 17.5, rounded to 18.
int ConsumeRecordDialog::r(double value) const
{
    return roundAway(value * m_uiScale);
}

void ConsumeRecordDialog::initUI()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("consumeRecordPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_closeButton = new QPushButton(m_panel);
    m_closeButton->setIcon(QIcon(QStringLiteral(":/Lumiaro/resources/titlebar_close_dark.png")));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFlat(true);
    m_closeButton->setStyleSheet(StyleSheet::closeButton(4));
    connect(m_closeButton, &QPushButton::clicked, this, &ConsumeRecordDialog::dismiss);
    m_tabBar = new QWidget(m_panel);
    m_tabBar->setStyleSheet(ShopStyle::recordTabBar());
    m_chargeLabel = new QLabel(QStringLiteral("消费记录"), m_tabBar);
    m_consumeLabel = new QLabel(QStringLiteral("货币消耗记录"), m_tabBar);
    for (QLabel* label : {m_chargeLabel, m_consumeLabel}) {
        label->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so presses are picked up in eventFilter().
        label->installEventFilter(this);
    }
    m_indicator = new QWidget(m_tabBar);
    m_indicator->setAttribute(Qt::WA_StyledBackground);
    m_indicator->setStyleSheet(ShopStyle::recordTabIndicator());
    m_divider = new QWidget(m_panel);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setStyleSheet(ShopStyle::recordDivider());
    m_noticeLabel = new QLabel(m_panel);
    m_noticeLabel->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    m_noticeLabel->setWordWrap(true);
    m_noticeLabel->hide();
    m_chargeTab = new ConsumeRecordTabCharge(m_panel);
    m_chargeTab->setLoadMoreHandler([this](qint64 cursor) { fetchChargePage(cursor); });
    m_consumeTab = new ConsumeRecordTabConsume(m_panel);
    m_consumeTab->setLoadMoreHandler([this](qint64 cursor) { fetchConsumePage(cursor); });
    // Both lists start hidden; switchTab() shows the chosen one.
    m_chargeTab->hide();
    m_consumeTab->hide();
}

// Index 0 is the charge list and any other value the consume list, so callers must rule out -1
// themselves. The cast gives both branches of the conditional one type.
ConsumeRecordTabBase* ConsumeRecordDialog::tab(int index) const
{
    return index == 0 ? static_cast<ConsumeRecordTabBase*>(m_chargeTab) : m_consumeTab;
}

bool ConsumeRecordDialog::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_chargeLabel || watched == m_consumeLabel)
        && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        switchTab(watched == m_chargeLabel ? 0 : 1);
        // The press ends here; otherwise the label would ignore it and Qt would offer it to the
        // widgets behind.
        return true;
    }
    return OverlayDialog::eventFilter(watched, event);
}

// Anything but 1 counts as the charge tab, so its label already looks chosen while m_currentTab is
// still -1. The text stops shrinking at 12 px: at scale 0.5, r(20) is 10 and 12 is used.
void ConsumeRecordDialog::styleTabLabels()
{
    const int size = std::max(r(20), 12);
    QLabel* selected = m_currentTab == 1 ? m_consumeLabel : m_chargeLabel;
    QLabel* other = m_currentTab == 1 ? m_chargeLabel : m_consumeLabel;
    selected->setFont(FontManager::font(1, size));
    selected->setStyleSheet(StyleSheet::label(Palette::kShopRecordHeading));
    other->setFont(FontManager::font(0, size));
    other->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
}

// The offsets and widths repeat the label geometry in updateLayout() and must change with it. The
// bar sits on the bottom edge of the tab bar: at scale 0.5 it is 2 px high and starts at 35 - 2 =
// 33.
void ConsumeRecordDialog::placeIndicator()
{
    const int h = std::max(r(4), 2);
    m_indicator->setGeometry(m_currentTab == 1 ? r(138) : 0, r(70) - h,
                             m_currentTab == 1 ? r(140) : r(100), h);
    m_indicator->raise();
}

// Choosing the current tab again does nothing, so it does not reload the list.
void ConsumeRecordDialog::switchTab(int index)
{
    if (index == m_currentTab)
        return;
    m_currentTab = index;
    // Raised before loadData() so that the new request carries the new number. Going from tab 0 to
    // 1 and back moves it from 1 to 3: a late reply from the first visit still holds 1 and cannot
    // add its rows to the reloaded list.
    ++m_requestGeneration;
    reportExpose(index == 0 ? ElementId::BuyTab : ElementId::CostTab, PageId::OrderDetailPanel,
                 recordsSession(m_service), reportParams(m_service));
    styleTabLabels();
    ConsumeRecordTabBase* selected = tab(index);
    tab(1 - index)->hide();
    selected->show();
    // updateLayout() scales just the current list, so one that was hidden during a resize catches
    // up here.
    selected->applyScale(m_uiScale);
    selected->clearRows();
    selected->loadData();
    placeIndicator();
}

void ConsumeRecordDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    updateLayout();
}

// Takes the panel's share of the window, then cuts the longer side to keep 4:3. A 1920x800 window
// gives 1000x556, which is too wide, so the width becomes 741 and the scale 0.741.
void ConsumeRecordDialog::updateLayout()
{
    const int W = width();
    const int H = height();
    int w = roundAway(W * 1000.0 / 1920.0);
    int h = roundAway(H * 750.0 / 1080.0);
    if (h > 0 && double(w) / h > 4.0 / 3.0)
        w = roundAway(h * 4.0 / 3.0);
    else
        h = roundAway(w * 3.0 / 4.0);
    // The panel stops shrinking at 500x375, which keeps the scale at 0.5 or more. A window 400
    // wide then gets a panel at x = -50, cut off evenly on both sides.
    const int panelWidth = std::max(w, 500);
    const int panelHeight = std::max(h, 375);
    m_uiScale = panelWidth / 1000.0;
    m_panel->setFixedSize(panelWidth, panelHeight);
    m_panel->move((W - panelWidth) / 2, (H - panelHeight) / 2);
    m_panel->setStyleSheet(ShopStyle::recordPanel(std::max(r(20), 8)));
    m_closeButton->setFixedSize(r(30), r(30));
    m_closeButton->setIconSize({r(30), r(30)});
    m_closeButton->move(r(939), r(35));
    m_closeButton->setFlat(true);
    const int left = r(32);
    const int contentWidth = r(936);
    m_tabBar->setGeometry(left, r(20), contentWidth, r(70));
    m_tabBar->raise();
    m_chargeLabel->setGeometry(0, 0, r(100), r(70));
    m_consumeLabel->setGeometry(r(138), 0, r(140), r(70));
    styleTabLabels();
    placeIndicator();
    m_divider->setGeometry(left, r(90), contentWidth, std::max(r(1), 1));
    // The width is fixed before adjustSize(), because the height of wrapped text depends on it,
    // and the lists below are placed by that height.
    m_noticeLabel->setFixedWidth(contentWidth);
    m_noticeLabel->setStyleSheet(ShopStyle::recordNotice(std::max(r(18), 10)));
    m_noticeLabel->adjustSize();
    m_noticeLabel->move(left, r(110));
    // QRect::bottom() is the last row inside the label, hence the 1. At scale 1 a notice 40 px
    // high covers 110 to 149, and the lists start at 180; without a notice they start at 110.
    const int top = m_isNoticeVisible ? m_noticeLabel->geometry().bottom() + 1 + r(30) : r(110);
    for (ConsumeRecordTabBase* list : {static_cast<ConsumeRecordTabBase*>(m_chargeTab),
                                       static_cast<ConsumeRecordTabBase*>(m_consumeTab)})
        list->setGeometry(left, top, contentWidth, std::max(0, panelHeight - top));
    // The constructor gets here before a tab is chosen, and tab(-1) would return the consume list.
    // The call comes after setGeometry() because the list lays itself out by its own width and
    // height.
    if (m_currentTab >= 0)
        tab(m_currentTab)->applyScale(m_uiScale);
    m_closeButton->raise();
}

// Runs for each accepted page, so the notice follows the latest reply, and an empty text gives its
// room back to the lists. The flag is kept because QWidget::isVisible() is also false while the
// dialog itself is not shown.
void ConsumeRecordDialog::showNotice(const std::string& text)
{
    if (!text.empty()) {
        m_noticeLabel->setText(QString::fromStdString(text));
        m_noticeLabel->show();
        m_isNoticeVisible = true;
    } else {
        m_noticeLabel->hide();
        m_isNoticeVisible = false;
    }
    updateLayout();
}

// The callbacks may run after the dialog is gone or the tab has changed. `self` is null in the
// first case and is tested before the generation, which is read through it.
void ConsumeRecordDialog::fetchChargePage(qint64 cursor)
{
    const QPointer<ConsumeRecordDialog> self(this);
    const int generation = m_requestGeneration;
    m_service.fetchChargeRecords(
        {}, cursor,
        [self, generation, cursor](const nexo::qz::e_commerce_proxy::GetChargeRecordsRsp& reply) {
            if (!self || self->m_requestGeneration != generation)
                return;
            self->showNotice(reply.has_operation() ? reply.operation().desc() : std::string());
            writeLog(LogInfo, kTag, "fetchChargePage 成功: cursor=%lld count=%d",
                     static_cast<long long>(cursor), reply.records_size());
            // Rows go in before pageLoaded(), which goes by the row count to choose between the
            // empty text, the footer and neither.
            self->m_chargeTab->appendRecords(reply.records());
            self->m_chargeTab->pageLoaded(reply.page().next_cursor_id(),
                                          reply.page().is_last_page(), cursor);
        },
        [self, generation, cursor](int code, const QString& message) {
            if (!self || self->m_requestGeneration != generation)
                return;
            writeLog(LogWarning, kTag, "fetchChargePage 失败: cursor=%lld code=%d msg=%s",
                     static_cast<long long>(cursor), code, qUtf8Printable(message));
            ToastWidget::show(self, QStringLiteral("获取消费记录失败，请稍后重试"),
                              ToastWidget::kDefaultDurationMs, false);
            // The cursor goes back with the failure so that a retry asks for the same page.
            self->m_chargeTab->pageLoadFailed(code, message, cursor);
        });
}

// Takes the same course as fetchChargePage() for the other list. Both compare with the one
// m_requestGeneration, so a switch drops the pending replies of either kind.
void ConsumeRecordDialog::fetchConsumePage(qint64 cursor)
{
    const QPointer<ConsumeRecordDialog> self(this);
    const int generation = m_requestGeneration;
    m_service.fetchConsumeRecords(
        cursor,
        [self, generation, cursor](const nexo::qz::e_commerce_proxy::GetConsumeRecordsRsp& reply) {
            if (!self || self->m_requestGeneration != generation)
                return;
            self->showNotice(reply.has_operation() ? reply.operation().desc() : std::string());
            writeLog(LogInfo, kTag, "fetchConsumePage 成功: cursor=%lld count=%d",
                     static_cast<long long>(cursor), reply.records_size());
            self->m_consumeTab->appendRecords(reply.records());
            self->m_consumeTab->pageLoaded(reply.page().next_cursor_id(),
                                           reply.page().is_last_page(), cursor);
        },
        [self, generation, cursor](int code, const QString& message) {
            if (!self || self->m_requestGeneration != generation)
                return;
            writeLog(LogWarning, kTag, "fetchConsumePage 失败: cursor=%lld code=%d msg=%s",
                     static_cast<long long>(cursor), code, qUtf8Printable(message));
            ToastWidget::show(self, QStringLiteral("获取货币消耗记录失败，请稍后重试"),
                              ToastWidget::kDefaultDurationMs, false);
            self->m_consumeTab->pageLoadFailed(code, message, cursor);
        });
}
