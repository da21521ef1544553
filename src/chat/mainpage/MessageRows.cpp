/*
 * Translates between rows of the message model and indexes of the view, whether the view shows
 * that model directly or through one proxy on top of it. Nothing is cached here, so an answer
 * holds only until the models change.
 */
#include "chat/mainpage/MessageRows.h"

#include "chat/model/ChatMessage.h"
#include "chat/model/MessageListModel.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>

namespace lumiaro::chatpage {

QModelIndex viewIndexForSourceRow(const QAbstractItemView& view, const QAbstractItemModel& source,
                                  int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= source.rowCount())
        return {};
    const QModelIndex sourceIndex = source.index(sourceRow, 0);
    const QAbstractItemModel* shown = view.model();
    if (shown == &source)
        return sourceIndex;
    // Only a proxy directly over `source` is accepted; a chain of two proxies ends in the invalid
    // index below.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(shown);
        proxy && proxy->sourceModel() == &source)
        return proxy->mapFromSource(sourceIndex);
    return {};
}

int sourceRowForViewIndex(const QAbstractItemView& view, const QModelIndex& viewIndex)
{
    if (!viewIndex.isValid())
        return -1;
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view.model());
        proxy && viewIndex.model() == proxy)
        return proxy->mapToSource(viewIndex).row();
    return viewIndex.row();
}

int sourceRowForElementId(const QAbstractItemModel& source, qint64 elementMsgId)
{
    // Zero marks a message the server has not numbered; several rows may carry it, so it names
    // none.
    if (elementMsgId == 0)
        return -1;
    // The message list keeps an index of its ids; the scan below stays the answer of record.
    if (const auto* list = dynamic_cast<const MessageListModel*>(&source)) {
        const int row = list->rowForElementId(elementMsgId);
        // The row from the index is believed only when that row really carries the id.
        if (row >= 0 && list->messageAt(row).elementMsgId == elementMsgId)
            return row;
    }
    // From the end: the rows looked for are mostly recent ones.
    for (int row = source.rowCount() - 1; row >= 0; --row) {
        if (source.index(row, 0).data(ElementMsgIdRole).toLongLong() == elementMsgId)
            return row;
    }
    return -1;
}

}
