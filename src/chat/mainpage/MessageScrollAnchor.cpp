/*
 * Decides when the chat list scrolls by itself. Signals of the message model drive it: around an
 * insertion at row 0 the top row is remembered before and scrolled back to after, other insertions
 * scroll to the end, and changes in place may request a scroll that is merged with others.
 * Movement of the scroll bar near the top asks for older history at a limited rate. Scrolls after
 * an insertion or a reset run at once and again after the event loop has turned, because the
 * filter may lag behind the model.
 */
#include "chat/mainpage/MessageScrollAnchor.h"

#include "chat/mainpage/MessageRows.h"
#include "chat/model/ChatMessage.h"
#include "core/log/Log.h"
#include "ui/style/DesignScale.h"

#include <QAbstractItemDelegate>
#include <QDateTime>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";

}

MessageScrollAnchor::MessageScrollAnchor(QListView* view, QAbstractItemModel* messages,
                                         QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_messages(messages)
{
    if (m_messages) {
        connect(m_messages, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &MessageScrollAnchor::onRowsAboutToBeInserted);
        connect(m_messages, &QAbstractItemModel::rowsInserted, this,
                &MessageScrollAnchor::onRowsInserted);
        connect(m_messages, &QAbstractItemModel::dataChanged, this,
                &MessageScrollAnchor::onDataChanged);
        connect(m_messages, &QAbstractItemModel::modelReset, this,
                &MessageScrollAnchor::onModelReset);
    }
    if (m_view) {
        connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &MessageScrollAnchor::onScrollValueChanged);
    }
}

bool MessageScrollAnchor::isAtBottom() const
{
    if (!m_view)
        return true;
    const QScrollBar* bar = m_view->verticalScrollBar();
    if (!bar || bar->minimum() >= bar->maximum())
        return true;
    // With a maximum of 1000 and a tolerance of 2, 998 counts as the end and 997 does not.
    return bar->value() >= bar->maximum() - kBottomTolerance;
}

void MessageScrollAnchor::scrollToBottom()
{
    if (!m_view || !m_view->model())
        return;
    // The last row is taken from the model the view shows, so a newest message that the filter
    // hides is not the target.
    const QAbstractItemModel* shown = m_view->model();
    const int rows = shown->rowCount();
    if (rows > 0)
        m_view->scrollTo(shown->index(rows - 1, 0), QAbstractItemView::PositionAtBottom);
}

void MessageScrollAnchor::scrollToBottomDeferred()
{
    scrollToBottom();
    afterEventLoopTurn([this] { scrollToBottom(); });
}

void MessageScrollAnchor::reset()
{
    m_lastHistoryLoadMs = -1;
    m_anchorIndex = QPersistentModelIndex();
    m_anchorId = 0;
}

void MessageScrollAnchor::followRowHeights(QAbstractItemDelegate* delegate)
{
    // The unique connection keeps a second call with the same delegate from doubling the requests;
    // it needs a member function as its slot, not a lambda.
    if (delegate)
        connect(delegate, &QAbstractItemDelegate::sizeHintChanged, this,
                &MessageScrollAnchor::onRowHeightChanged, Qt::UniqueConnection);
}

void MessageScrollAnchor::onRowHeightChanged()
{
    // The view lays its rows out again later; until then the scroll bar still tells where the
    // reader was.
    if (isAtBottom())
        requestMergedScroll();
}

void MessageScrollAnchor::onRowsAboutToBeInserted(const QModelIndex&, int first, int)
{
    // This must happen before the insertion, while the view still has the old top row at its upper
    // edge.
    if (first == 0)
        captureTopAnchor();
}

void MessageScrollAnchor::onRowsInserted(const QModelIndex&, int first, int last)
{
    if (!m_view || !m_messages)
        return;
    emit rowsNeedMedia(first, last);
    // Rows that are not put in front scroll the list to the end, wherever the reader is.
    if (first != 0) {
        scrollToBottomDeferred();
        return;
    }
    // Without an anchor, for instance because the list was empty, there is nothing to return to
    // and the list is not moved.
    if (!m_anchorIndex.isValid() && m_anchorId == 0)
        return;
    // Both are taken out of the members so that a later insertion cannot reuse them; the deferred
    // step keeps its own copies.
    const qint64 anchorId = std::exchange(m_anchorId, 0);
    const QPersistentModelIndex anchor = std::exchange(m_anchorIndex, QPersistentModelIndex());
    restoreAnchorAfterPrepend(anchorId, anchor, "immediate");
    afterEventLoopTurn(
        [this, anchorId, anchor] { restoreAnchorAfterPrepend(anchorId, anchor, "deferred"); });
}

void MessageScrollAnchor::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!m_view || !m_messages)
        return;
    // A change may name rows that are gone by now; only the rows still there count.
    const int lastRow = m_messages->rowCount() - 1;
    // With 10 rows left, a change of rows 8 to 12 is cut to 8 to 9. An empty model gives a last
    // row of -1 and returns below.
    const int first = std::max(0, topLeft.row());
    const int last = std::min(bottomRight.row(), lastRow);
    if (last < first)
        return;
    emit rowsChanged(first, last);
    // The newest row streams in even while hidden (a reply without text yet); older rows pin
    // the list only when the reader is at the end and the row is one the list shows.
    if (last == lastRow || (isAtBottom() && anyRowShown(first, last)))
        requestMergedScroll();
}

void MessageScrollAnchor::onModelReset()
{
    reset();
    scrollToBottomDeferred();
}

void MessageScrollAnchor::onScrollValueChanged(int value)
{
    if (!m_view)
        return;
    const QScrollBar* bar = m_view->verticalScrollBar();
    // At a scale of 1.5 the 80 design pixels become 120: a position 120 above the minimum may ask,
    // 121 does not. A list whose whole range is no longer than that never asks.
    const int trigger =
        DesignScale::roundAway(kHistoryTriggerDistance * DesignScale::scale(m_view));
    if (bar->maximum() - bar->minimum() <= trigger || value - bar->minimum() > trigger)
        return;
    const qint64 current = now();
    // A load later than now was asked before the clock was set back, and holds nothing back.
    if (m_lastHistoryLoadMs >= 0 && current >= m_lastHistoryLoadMs
        && current - m_lastHistoryLoadMs < kHistoryIntervalMs)
        return;
    // After a load at 5000 ms an arrival at 5999 is dropped and one at 6000 passes. The time is
    // noted before the signal, so scrolling that a receiver causes is already held back.
    m_lastHistoryLoadMs = current;
    writeLog(LogInfo, kTag, "触发上滑加载更多历史数据");
    emit olderHistoryWanted();
}

void MessageScrollAnchor::captureTopAnchor()
{
    m_anchorIndex = QPersistentModelIndex();
    m_anchorId = 0;
    if (!m_view || !m_messages || m_messages->rowCount() == 0)
        return;
    const QModelIndex top = m_view->indexAt(QPoint(0, 0));
    if (!top.isValid())
        return;
    // The index belongs to the view's model and follows its row; the id finds the message again
    // through the message model. An id of 0 leaves only the index.
    m_anchorIndex = top;
    m_anchorId = top.data(ElementMsgIdRole).toLongLong();
}

void MessageScrollAnchor::restoreAnchorAfterPrepend(qint64 anchorId,
                                                    const QPersistentModelIndex& anchor,
                                                    const char* phase)
{
    if (!m_view || !m_messages)
        return;
    // The element id is the sure way back: a row number, or an index through the filter, can
    // be stale until the filter has caught up with the insertion.
    QModelIndex index;
    if (anchorId != 0) {
        const int row = sourceRowForElementId(*m_messages, anchorId);
        // An id that is not found gives up only when the index is gone too; otherwise row -1
        // translates to an invalid index and the anchor is used below.
        if (row < 0 && !anchor.isValid())
            return;
        index = viewIndexForSourceRow(*m_view, *m_messages, row);
    }
    if (!index.isValid() && anchor.isValid() && anchor.model() == m_view->model())
        index = anchor;
    if (!index.isValid())
        return;
    // Scrolling lays the rows out first when the insertion left that pending, and only then.
    m_view->scrollTo(index, QAbstractItemView::PositionAtTop);
    m_view->viewport()->update();
    // Cleared after the scroll, so the movement scrollTo() causes is still measured against the
    // last load; from here the next arrival at the top may ask at once.
    m_lastHistoryLoadMs = -1;
    const QScrollBar* bar = m_view->verticalScrollBar();
    writeLog(LogInfo, kTag,
             "restoreAnchorAfterPrepend(%s): anchorId=%lld, row=%d, value=%d, min=%d, max=%d",
             phase, static_cast<long long>(anchorId), index.row(), bar->value(), bar->minimum(),
             bar->maximum());
}

void MessageScrollAnchor::afterEventLoopTurn(std::function<void()> work)
{
    // The filter between model and view refreshes itself from a posted call.
    ++m_deferredSteps;
    QTimer::singleShot(0, this, [this, work = std::move(work)]() mutable {
        QTimer::singleShot(0, this, [this, work = std::move(work)] {
            --m_deferredSteps;
            work();
        });
    });
}

bool MessageScrollAnchor::anyRowShown(int first, int last) const
{
    for (int row = first; row <= last; ++row) {
        if (viewIndexForSourceRow(*m_view, *m_messages, row).isValid())
            return true;
    }
    return false;
}

void MessageScrollAnchor::requestMergedScroll()
{
    ++m_scrollRequests;
    // Five requests within 16 ms arm one timer and end in one scroll, counted as 5 requests and 1
    // run.
    if (std::exchange(m_scrollPending, true))
        return;
    QTimer::singleShot(kScrollMergeMs, this, [this] {
        // Cleared before scrolling, so a request made during the scroll arms a new timer instead
        // of being lost.
        m_scrollPending = false;
        if (!m_view)
            return;
        if (++m_scrollRuns % kMergeLogEvery == 0) {
            writeLog(LogInfo, kTag, "scrollToBottom 合并统计: requests=%llu, runs=%llu",
                     static_cast<unsigned long long>(m_scrollRequests),
                     static_cast<unsigned long long>(m_scrollRuns));
        }
        scrollToBottom();
    });
}

qint64 MessageScrollAnchor::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

}
