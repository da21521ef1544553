/*
 * Shows a paged list of rows under a bar of column headings and asks for pages through a handler.
 * loadData() starts over at cursor 0; each request is answered by rows and pageLoaded(), or by
 * pageLoadFailed(), and m_isLoading holds back further requests until then. The next page is
 * wanted when the user reaches the end or when the rows do not fill the view. Paging stops at a
 * page marked last or a cursor that has not moved.
 */
#include "commerce/views/ConsumeRecordTabBase.h"

#include "commerce/views/ShopStyle.h"
#include "core/log/Log.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr char kTag[] = "Commerce";
constexpr char kLoadingText[] = "加载中...";

}

ConsumeRecordTabBase::ConsumeRecordTabBase(double sideMargin, std::vector<int> columnPositions,
                                           QWidget* parent)
    : QWidget(parent)
    , m_sideMargin(sideMargin)
    , m_columnPositions(std::move(columnPositions))
    , m_headerBar(new QWidget(this))
    , m_scrollArea(new QScrollArea(this))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_loadState(new LoadStateWidget(QString::fromUtf8(kLoadingText),
                                      QStringLiteral("加载失败，请重试..."), Palette::kInkHint,
                                      this))
{
    // The radius stays 15 px at every scale.
    m_headerBar->setAttribute(Qt::WA_StyledBackground);
    m_headerBar->setStyleSheet(ShopStyle::recordHeaderBar());
    m_list->setStyleSheet(ShopStyle::recordList());
    m_listLayout->setContentsMargins({});
    m_listLayout->setSpacing(0);
    // The stretch stays the last item: rows are inserted before it, which keeps a short list at
    // the top.
    m_listLayout->addStretch(1);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of m_list, which was made without a parent.
    m_scrollArea->setWidget(m_list);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &ConsumeRecordTabBase::onScrolled);
    // Rows added or removed change the range without a scroll: a page that does not fill the
    // list is followed by the next one.
    connect(m_scrollArea->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { fillViewport(); });
    connect(m_loadState, &LoadStateWidget::retryClicked, this, [this] {
        m_loadState->setLoadingText(QString::fromUtf8(kLoadingText));
        loadMore(m_failedCursor);
    });
}

int ConsumeRecordTabBase::px(double value) const
{
    return DesignScale::roundAway(value * m_scale);
}

// Fixed positions count only when there is one for each column. Otherwise the columns are equally
// wide: with a margin of 10, a column width of 200 and scale 1, column 2 starts at 20 + 10 + 400 =
// 430.
int ConsumeRecordTabBase::columnX(int index) const
{
    if (m_columnPositions.size() == std::size_t(m_columnCount) && index < m_columnCount)
        return px(m_columnPositions[std::size_t(index)]);
    return px(20) + px(m_sideMargin) + index * m_columnWidth;
}

// A cell ends kCellGap before the next column, or at the right margin in the last one. The text is
// measured in the label's current font, so the font has to be set first.
void ConsumeRecordTabBase::fitCell(QLabel* label, int index, const QString& text) const
{
    const int end =
        index + 1 < m_columnCount ? columnX(index + 1) - px(kCellGap) : width() - px(m_sideMargin);
    const int room = end - columnX(index);
    // Before the tab is laid out there are no columns to keep to.
    label->setText(room > 0 ? label->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
    label->adjustSize();
}

// Column width and label positions follow at the next applyScale().
void ConsumeRecordTabBase::setHeaders(const QStringList& titles)
{
    qDeleteAll(m_headers);
    m_headers.clear();
    for (const QString& title : titles) {
        auto* label = new QLabel(title, m_headerBar);
        label->setStyleSheet(ShopStyle::recordColumnHeading());
        m_headers.append(label);
    }
    m_columnCount = int(titles.size());
}

void ConsumeRecordTabBase::applyScale(double scale)
{
    m_scale = scale;
    const int w = width();
    const int h = height();
    m_headerBar->setGeometry(0, 0, w, px(kHeaderHeight));
    m_headerBar->raise();
    // Worked out before the headings are placed, since columnX() may use it. A width of 936 with
    // margins of 18 and five columns gives 900 / 5 = 180; no columns give 0 rather than a division
    // by zero.
    m_columnWidth = m_columnCount > 0 ? (w - 2 * px(m_sideMargin)) / m_columnCount : 0;
    const QFont headerFont = FontManager::font(1, std::max(px(20), 12));
    for (int i = 0; i < m_headers.size(); ++i) {
        QLabel* label = m_headers[i];
        label->setFont(headerFont);
        label->setStyleSheet(StyleSheet::label(Palette::kShopRecordHeading));
        label->adjustSize();
        label->move(columnX(i), (px(kHeaderHeight) - label->height()) / 2);
    }
    // The view is at most kVisibleRows rows high, and less when the tab has no room for them.
    m_scrollArea->setGeometry(0, px(kHeaderHeight), w,
                              std::min(h - px(kHeaderHeight), kVisibleRows * px(kRowHeight)));
    m_scrollArea->raise();
    m_scrollArea->setStyleSheet(
        ShopStyle::recordScrollArea(std::max(px(6), 2), std::max(px(3), 1), std::max(px(30), 14)));
    const QSize hint = m_loadState->sizeHint();
    const QRect area = m_scrollArea->geometry();
    m_loadState->setGeometry(area.x() + (area.width() - hint.width()) / 2,
                             area.y() + (area.height() - hint.height()) / 2, hint.width(),
                             hint.height());
    m_loadState->raise();
}

// A resize keeps the last scale; a new one comes through applyScale().
void ConsumeRecordTabBase::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyScale(m_scale);
}

// Stops at one item, the stretch. Widgets go through deleteLater(), so a row whose code is still
// running is not destroyed under it. The footer is a layout item too and goes with the rows, hence
// the reset of its pointer.
void ConsumeRecordTabBase::clearRows()
{
    while (m_listLayout->count() > 1) {
        QLayoutItem* item = m_listLayout->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_rows.clear();
    m_footer = nullptr;
}

// Clears m_isLoading even if a request is still out, so the handler's owner must drop the late
// reply, or its rows would land in the new list.
void ConsumeRecordTabBase::loadData()
{
    m_nextCursor = 0;
    m_isLastPage = false;
    m_isLoading = false;
    clearRows();
    m_loadState->setLoadingText(QString::fromUtf8(kLoadingText));
    m_loadState->setState(LoadStateWidget::State::Loading);
    writeLog(LogInfo, kTag, "ConsumeRecordTab loadData: 开始加载第一页");
    if (m_loadMore) {
        // Set before the call, so that an answer arriving within it is not overwritten.
        m_isLoading = true;
        m_loadMore(0);
    }
}

void ConsumeRecordTabBase::loadMore(qint64 cursor)
{
    if (m_isLoading || !m_loadMore)
        return;
    m_isLoading = true;
    m_loadMore(cursor);
}

void ConsumeRecordTabBase::onScrolled(int value)
{
    const QScrollBar* bar = m_scrollArea->verticalScrollBar();
    // A maximum of 0 means there is nothing to scroll; fillViewport() handles that case.
    if (bar->maximum() > 0 && value >= bar->maximum() && !m_isLoading && !m_isLastPage)
        loadMore(m_nextCursor);
}

// Without rows there is nothing to continue from, as the first page belongs to loadData(). A
// hidden list does not go on fetching.
void ConsumeRecordTabBase::fillViewport()
{
    if (m_isLoading || m_isLastPage || m_rows.isEmpty() || !isVisible())
        return;
    if (m_scrollArea->verticalScrollBar()->maximum() == 0)
        loadMore(m_nextCursor);
}

void ConsumeRecordTabBase::appendRows(const char* logName, int count,
                                      const std::function<QWidget*(int)>& make)
{
    writeLog(LogInfo, kTag, "%s appendRecords: count=%d", logName, count);
    // Hidden while rows go in, so that the layout is worked out once for the page and not shown
    // half done.
    m_list->setUpdatesEnabled(false);
    m_list->hide();
    for (int i = 0; i < count; ++i) {
        QWidget* row = make(i);
        // Count less one is the place just before the stretch: three rows and the stretch make 4
        // items, and the new row goes in at 3.
        m_listLayout->insertWidget(m_listLayout->count() - 1, row);
        m_rows.append(row);
    }
    m_listLayout->activate();
    m_list->show();
    m_list->setUpdatesEnabled(true);
}

void ConsumeRecordTabBase::pageLoaded(qint64 nextCursor, bool isLast, qint64 requestedCursor)
{
    m_isLoading = false;
    m_loadState->setState(LoadStateWidget::State::Hidden);
    m_loadState->hide();
    // A cursor that does not move would bring the same page again, and again: the list ends
    // here instead.
    if (!isLast && nextCursor == requestedCursor) {
        writeLog(LogWarning, kTag,
                 "ConsumeRecordTab pageLoaded: 游标未前进, 视为最后一页 cursor=%lld",
                 static_cast<long long>(nextCursor));
        isLast = true;
    }
    m_nextCursor = nextCursor;
    writeLog(LogInfo, kTag, "ConsumeRecordTab pageLoaded: nextCursor=%lld isLast=%d",
             static_cast<long long>(nextCursor), int(isLast));
    if (isLast) {
        m_isLastPage = true;
        if (m_rows.isEmpty()) {
            m_loadState->setLoadingText(QStringLiteral("暂无数据，请稍后再试"));
            // The Loading state is used here to display the text for an empty list.
            m_loadState->setState(LoadStateWidget::State::Loading);
            m_loadState->show();
        } else if (m_rows.size() > kNoMoreMinRows) {
            appendNoMoreFooter();
        }
        return;
    }
    // Range changes during appendRows() were ignored because m_isLoading was still set, so the
    // check is repeated from the event loop. If a range change has asked for the page by then,
    // m_isLoading stops a second request.
    QTimer::singleShot(0, this, &ConsumeRecordTabBase::fillViewport);
}

// Rows and m_nextCursor stay as they are. With m_isLoading cleared, the retry gets through
// loadMore() with the failed cursor.
void ConsumeRecordTabBase::pageLoadFailed(int code, const QString& message, qint64 cursor)
{
    m_isLoading = false;
    writeLog(LogWarning, kTag, "ConsumeRecordTab pageLoadFailed: code=%d msg=%s cursor=%lld", code,
             qUtf8Printable(message), static_cast<long long>(cursor));
    m_failedCursor = cursor;
    m_loadState->setState(LoadStateWidget::State::Failed);
}

// The footer is left out of m_rows, whose size therefore counts records alone. Its height is the
// same at every scale.
void ConsumeRecordTabBase::appendNoMoreFooter()
{
    m_footer = new QLabel(QStringLiteral("没有更多"), m_list);
    QFont font = m_footer->font();
    font.setPixelSize(std::max(px(20), 10));
    m_footer->setFont(font);
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->setFixedHeight(kFooterHeight);
    m_footer->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_listLayout->insertWidget(m_listLayout->count() - 1, m_footer);
}
