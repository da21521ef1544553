#include "chat/mainpage/MessageListPane.h"

#include "chat/mainpage/ChatMessageListView.h"
#include "chat/mainpage/FadeEffect.h"
#include "chat/mainpage/MessageListScrolling.h"
#include "chat/mainpage/MessageRows.h"
#include "chat/mainpage/MessageScrollAnchor.h"
#include "chat/mainpage/common/MainPageStyle.h"
#include "ui/style/DesignScale.h"

#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lumiaro::chatpage {
namespace {

/// The scroll bar's look is the scrolling helper's; this is the rest of the list.
constexpr double kScaleTolerance = 0.0005;

}

MessageListPane::MessageListPane(QWidget* parent, QAbstractItemModel* messages, QObject* owner)
    : QObject(owner)
    , m_messages(messages)
    , m_view(new ChatMessageListView(parent))
{
    m_view->setWordWrap(false);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setAttribute(Qt::WA_MouseTracking);
    m_view->setStyleSheet(MainPageStyle::messageList());
    m_view->setModel(messages);

    m_scrolling = new MessageListScrolling(m_view, this);
    m_anchor = new MessageScrollAnchor(m_view, messages, this);
    connect(m_anchor, &MessageScrollAnchor::rowsNeedMedia, this, &MessageListPane::requestPrefetch);
    connect(m_anchor, &MessageScrollAnchor::rowsChanged, this, &MessageListPane::requestPrefetch);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &MessageListPane::scheduleVisiblePrefetch);
    if (m_messages) {
        connect(m_messages, &QAbstractItemModel::modelReset, this,
                &MessageListPane::scheduleVisiblePrefetch);
    }
    m_view->viewport()->installEventFilter(this);

    m_fade = new FadeEffect(m_view->viewport());
    m_view->viewport()->setGraphicsEffect(m_fade);
}

void MessageListPane::setDisplayModel(QAbstractItemModel* model)
{
    m_view->setModel(model);
}

void MessageListPane::setGeometry(const QRect& geometry, double scale)
{
    if (m_view->geometry() == geometry && std::abs(m_layoutScale - scale) < kScaleTolerance)
        return;
    const bool wasAtBottom = m_anchor->isAtBottom();
    const QPersistentModelIndex top = m_view->indexAt(QPoint(0, 0));
    m_layoutScale = scale;
    m_fade->setFadeHeight(DesignScale::roundAway(28 * scale));
    m_view->setFixedSize(geometry.size());
    m_view->move(geometry.topLeft());
    m_view->raise();
    m_view->doItemsLayout();
    m_view->viewport()->update();
    if (wasAtBottom) {
        m_anchor->scrollToBottom();
    } else if (top.isValid()) {
        m_view->scrollTo(top, QAbstractItemView::PositionAtTop);
        m_view->viewport()->update();
    }
}

void MessageListPane::scheduleVisiblePrefetch()
{
    if (std::exchange(m_prefetchPending, true))
        return;
    QTimer::singleShot(kPrefetchMergeMs, this, [this] {
        m_prefetchPending = false;
        const auto [first, last] = visiblePrefetchRows();
        requestPrefetch(first, last);
    });
}

std::pair<int, int> MessageListPane::visiblePrefetchRows() const
{
    if (!m_messages || m_messages->rowCount() == 0)
        return {0, -1};
    const QRect area = m_view->viewport()->rect();
    const int x = (area.right() - area.left() + 1) / 2;
    int smallest = -1;
    int largest = -1;
    for (const int y : {area.top(), area.center().y(), std::max(area.top(), area.bottom() - 1)}) {
        const int row = sourceRowForViewIndex(*m_view, m_view->indexAt(QPoint(x, y)));
        if (row < 0)
            continue;
        smallest = smallest < 0 ? row : std::min(smallest, row);
        largest = std::max(largest, row);
    }
    return prefetchRowRange(m_messages->rowCount(), smallest, largest, kPrefetchMargin,
                            kPrefetchTail);
}

bool MessageListPane::isIdle() const
{
    return m_anchor->isIdle() && !m_prefetchPending;
}

bool MessageListPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel)
        return m_scrolling->handleWheel(*static_cast<QWheelEvent*>(event));
    return QObject::eventFilter(watched, event);
}

void MessageListPane::requestPrefetch(int first, int last)
{
    if (!m_messages)
        return;
    first = std::max(first, 0);
    last = std::min(last, m_messages->rowCount() - 1);
    if (last >= first)
        emit prefetchRequested(first, last);
}

std::pair<int, int> prefetchRowRange(int rowCount, int smallest, int largest, int margin, int tail)
{
    if (rowCount <= 0)
        return {0, -1};
    if (smallest < 0)
        return {std::max(0, rowCount - tail), rowCount - 1};
    return {std::max(0, smallest - margin), std::min(rowCount - 1, largest + margin)};
}

}
