#include "chat/mainpage/ChatMessageListView.h"

#include <QAbstractItemDelegate>
#include <QMouseEvent>

namespace lumiaro {
namespace {

/// A change of more rows than this is laid out without looking at the rows one by one.
constexpr int kMostRowsChecked = 8;

}

void ChatMessageListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    QAbstractItemView::mousePressEvent(event);
}

void ChatMessageListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                      const QList<int>& roles)
{
    if (topLeft.isValid() && bottomRight.isValid() && topLeft.parent() == rootIndex()
        && keepsRowHeights(topLeft.row(), bottomRight.row())) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

bool ChatMessageListView::keepsRowHeights(int first, int last) const
{
    const QAbstractItemModel* shown = model();
    // The layout's measuring width is the one QListView uses for a list in one column whose
    // vertical bar is always there and whose horizontal one never is.
    if (!shown || viewMode() != ListMode || flow() != TopToBottom || isWrapping()
        || gridSize().isValid() || uniformItemSizes() || spacing() != 0
        || verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn
        || horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        return false;
    const int rows = shown->rowCount(rootIndex());
    if (first < 0 || last < first || last >= rows || last - first >= kMostRowsChecked)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(QPoint(0, 0), maximumViewportSize());
    for (int row = first; row <= last; ++row) {
        if (isRowHidden(row) || (row + 1 < rows && isRowHidden(row + 1)))
            return false;
        const QModelIndex index = shown->index(row, modelColumn(), rootIndex());
        QAbstractItemDelegate* delegate = itemDelegateForIndex(index);
        if (!delegate)
            return false;
        // Asking for a place lays the rows out first when a layout is pending; the heights then
        // hold, and that layout is the only one.
        const int top = rectForIndex(index).top();
        const int next = row + 1 < rows
                             ? rectForIndex(shown->index(row + 1, modelColumn(), rootIndex())).top()
                             : contentsSize().height();
        if (delegate->sizeHint(option, index).height() != next - top)
            return false;
    }
    return true;
}

}
